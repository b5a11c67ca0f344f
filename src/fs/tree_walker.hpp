// Walking a whole tree below an open folder, honouring ignore files. For the
// recursive listing, and for anything else that has to visit a hive's files
// (searching them, for one):
// - descriptor-based: each folder is opened from its parent's descriptor
//   without following links, so the walk never leaves the folder it started
//   in, whatever is renamed or swapped while it runs;
// - depth first, a folder's entry before its contents, each folder in the order
//   the system lists it, hidden entries included, links reported but never
//   followed;
// - ignore rules as git reads them: .ignore files always, and unless turned
//   off .gitignore files, the repository's info/exclude and the user's global
//   excludes file; the ignore files of the folders above the starting folder
//   count too. An ignored folder is not entered.
// - unreadable folders and entries are skipped without a word.
#pragma once

#include <sys/stat.h>

#include <expected>
#include <functional>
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
    // Names starting with "." are neither visited nor entered (the listing
    // shows them; a search skips them unless asked).
    bool skip_hidden = false;
    // .gitignore files count only inside a git repository, as git itself reads
    // them (the listing hides what they name anywhere).
    bool gitignore_needs_repository = false;
};

// One entry the walk reached. Everything in it is valid during the visit only.
struct WalkEntry {
    int folder_fd;                   // the folder holding the entry, open
    std::string_view name;           // the entry's name in that folder
    const std::string& folder_path;  // that folder's path
    const struct stat& status;       // the entry's own metadata (a link is not followed)
};

// Calls `visit` for every entry below the open folder `root_fd`, whose path is
// `root_path` (the folder itself is not visited). Folders are entered after
// their visit. `visit` answers false to end the walk there.
void walk_tree(int root_fd, const std::string& root_path, const WalkOptions& options,
               const std::function<bool(const WalkEntry&)>& visit);

// Every entry below the open folder `root_fd` as the recursive listing answers it.
std::vector<DirEntry> list_tree(int root_fd, const std::string& root_path, const WalkOptions& options);

// The command body: resolves `root`, which must be a folder.
[[nodiscard]]
std::expected<std::vector<DirEntry>, FsError> read_dir_recursive(const HiveRoots& roots, std::string_view root,
                                                                 bool ignore_gitignore);

}  // namespace quellorn::fs
