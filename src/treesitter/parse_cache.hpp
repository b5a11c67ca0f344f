// The last outline of up to 100 files, each kept with the hash of the bytes it
// was built from, so that an unchanged file is answered without parsing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "treesitter/records.hpp"

namespace quellorn::treesitter {

inline constexpr std::size_t kParseCacheCapacity = 100;

// XXH3 64-bit (seed 0) of a file's bytes: what a cached outline is checked against.
std::uint64_t content_hash(std::string_view bytes);

// Least recently used first out. Paths are keys as paths: "/a//b" and "/a/b"
// name one entry. Every operation holds the lock only for its own few steps,
// never while anything is parsed.
class ParseCache {
public:
    explicit ParseCache(std::size_t capacity = kParseCacheCapacity) : capacity_(capacity) {}
    ParseCache(const ParseCache&) = delete;
    ParseCache& operator=(const ParseCache&) = delete;

    // The outline stored for `path` when it was built from bytes of this hash; an
    // entry of another hash is stale and is removed. Outlines are never changed
    // once stored, so the answer is shared rather than copied.
    std::shared_ptr<const OutlineResult> get(const std::filesystem::path& path, std::uint64_t hash);
    // Stores the outline as the most recently used, replacing the path's entry; the
    // least recently used entry leaves when the cache is then over capacity.
    void put(const std::filesystem::path& path, std::uint64_t hash, std::shared_ptr<const OutlineResult> result);
    void invalidate(const std::filesystem::path& path);

    std::size_t size() const;

private:
    struct Entry {
        std::filesystem::path path;
        std::uint64_t hash;
        std::shared_ptr<const OutlineResult> result;
    };
    struct PathHash {
        std::size_t operator()(const std::filesystem::path& p) const { return std::filesystem::hash_value(p); }
    };
    using Order = std::list<Entry>;  // most recently used first

    mutable std::mutex mutex_;
    std::size_t capacity_;
    Order order_;
    std::unordered_map<std::filesystem::path, Order::iterator, PathHash> index_;
};

}  // namespace quellorn::treesitter
