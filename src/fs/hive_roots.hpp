// The registry of hive root folders and the one operation that turns a path from
// the page into a location on disk: inside a registered root, or refused.
#pragma once

#include <expected>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "errors/fs_error.hpp"
#include "fs/place.hpp"

namespace quellorn::fs {

using errors::FsError;

// A location named by its folder (resolved like any path) and its own last name,
// kept as typed: operations that replace or remove an entry act on the entry
// itself, never on what a link there points to.
struct ResolvedEntry {
    std::string folder;
    std::string name;
    std::string path() const;
};

class HiveRoots {
public:
    HiveRoots() = default;
    HiveRoots(const HiveRoots&) = delete;
    HiveRoots& operator=(const HiveRoots&) = delete;

    // Canonicalises `root` exactly as given (not trimmed) and stores it under
    // `hive_id`, replacing that id's earlier root. The root must be an existing
    // folder other than "/". Answers the canonical root.
    [[nodiscard]] std::expected<std::string, FsError> register_root(std::string hive_id, std::string_view root);
    void unregister(std::string_view hive_id);

    // The canonical form of the nearest existing ancestor of `path` followed by
    // the names below it that do not exist yet, when that lies inside a
    // registered root: empty_path, no_hive_root or path_escape otherwise. A
    // relative path is joined to the root, and is refused while several roots
    // are registered, since it would then name a place in any of them.
    // Only the text is checked: what is done with it later may meet a link
    // swapped in meanwhile. File commands use locate instead.
    [[nodiscard]] std::expected<std::string, FsError> resolve(std::string_view path) const;

    // For creating, renaming and deleting: `path` with "." and ".." folded, its
    // folder resolved as above and its last name kept. The entry must lie inside
    // a registered root (it may be a root itself; see holds_root).
    [[nodiscard]] std::expected<ResolvedEntry, FsError> resolve_entry(std::string_view path) const;

    // resolve and resolve_entry with the root that holds the answer opened, for
    // the file commands: they act through the Place's descriptors only. A root
    // that is no longer a folder reached without links answers path_escape (a
    // link) or what from_io makes of its errno (not_found when it is gone).
    [[nodiscard]] std::expected<Place, FsError> locate(std::string_view path) const;
    [[nodiscard]] std::expected<Place, FsError> locate_entry(std::string_view path) const;

    // True when `path` (an entry's path) is a registered root or lies above one.
    bool holds_root(std::string_view path) const;

    std::size_t size() const;

private:
    [[nodiscard]]
    std::expected<std::vector<std::vector<std::string>>, FsError> candidates(std::string_view trimmed) const;
    bool inside_any_root(std::string_view path) const;
    [[nodiscard]] std::expected<std::string, FsError> resolve_locked(std::string_view trimmed) const;
    [[nodiscard]] std::expected<ResolvedEntry, FsError> resolve_entry_locked(std::string_view trimmed) const;
    [[nodiscard]] std::expected<Place, FsError> locate_as(std::string_view path, bool keep_last_name) const;
    // The deepest registered root holding `path`; empty when none does.
    std::string root_holding(std::string_view path) const;

    mutable std::shared_mutex mutex_;
    std::unordered_map<std::string, std::string> roots_;
};

}  // namespace quellorn::fs
