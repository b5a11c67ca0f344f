/*
 * Keeps the entries in a list ordered by last use, with an index from path to list position. Both
 * must hold the same paths, so a change to one is matched in the other under the same lock. The
 * index can store list iterators because they stay valid while other entries move or leave.
 */
#include "treesitter/parse_cache.hpp"

#include <xxhash.h>

namespace quellorn::treesitter {

std::uint64_t content_hash(std::string_view bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

std::shared_ptr<const OutlineResult> ParseCache::get(const std::filesystem::path& path, std::uint64_t hash) {
    std::lock_guard lock(mutex_);
    auto found = index_.find(path);
    if (found == index_.end()) return nullptr;
    auto entry = found->second;
    if (entry->hash != hash) {
        order_.erase(entry);
        index_.erase(found);
        return nullptr;
    }
    // Splicing relinks the node without copying it, so the iterator in the index still holds.
    order_.splice(order_.begin(), order_, entry);
    return entry->result;
}

void ParseCache::put(const std::filesystem::path& path, std::uint64_t hash,
                     std::shared_ptr<const OutlineResult> result) {
    std::lock_guard lock(mutex_);
    if (auto found = index_.find(path); found != index_.end()) {
        order_.erase(found->second);
        index_.erase(found);
    }
    order_.push_front(Entry{path, hash, std::move(result)});
    // emplace does not replace an existing key, which is why the old entry was removed first.
    index_.emplace(path, order_.begin());
    while (order_.size() > capacity_) {
        // The index goes first, as its key is read from the entry that pop_back destroys.
        index_.erase(order_.back().path);
        order_.pop_back();
    }
}

void ParseCache::invalidate(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    if (auto found = index_.find(path); found != index_.end()) {
        order_.erase(found->second);
        index_.erase(found);
    }
}

std::size_t ParseCache::size() const {
    std::lock_guard lock(mutex_);
    return order_.size();
}

}  // namespace quellorn::treesitter
