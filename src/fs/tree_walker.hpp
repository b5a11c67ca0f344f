// A whole tree as one flat listing, honouring ignore files: depth first, a
// folder's entry before its contents, each folder in the order the system lists
// it, hidden entries included, links listed but never followed.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "fs/hive_roots.hpp"
#include "fs/records.hpp"

namespace quellorn::fs {

struct WalkOptions {
    // When false, .gitignore files, the repository's info/exclude and the
    // global excludes file count besides the .ignore files (which always count).
    bool ignore_gitignore = false;
};

// Every entry below the folder `root` (a resolved path), the folder itself left
// out. Ignore files of the folders above `root` count too. Unreadable folders
// and entries are skipped.
std::vector<DirEntry> walk_tree(const std::string& root, const WalkOptions& options);

// The command body: resolves `root`, which must be a folder.
std::expected<std::vector<DirEntry>, FsError> read_dir_recursive(const HiveRoots& roots, std::string_view root,
                                                                 bool ignore_gitignore);

}  // namespace quellorn::fs
