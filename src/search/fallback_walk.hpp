// The files the in-process search reads, in the walker's order: below the
// search root, with the file listing's ignore rules (.gitignore inside a git
// repository, the repository's info/exclude, .ignore files), skipping hidden
// names unless asked. Everything is reached through descriptors from the hive
// root's open folder. A link is followed only when asked, and only when its
// target lies inside the hive root; a link that leads back to a folder the walk
// is already in is not followed again. Only regular files are handed out.
#pragma once

#include <functional>
#include <string>

#include "util/unique_fd.hpp"

namespace quellorn::search {

struct WalkChoices {
    bool hidden = false;        // search hidden files and folders too
    bool follow_links = false;  // follow symbolic links that stay inside the hive root
};

// Where a search walks: its root, open, and the hive root that followed links
// must stay inside.
struct SearchTree {
    util::UniqueFd root;    // the search root, open for reading (a folder, or a single file)
    std::string root_path;  // its resolved path
    std::string hive_root;  // the resolved path of the hive root holding it
};

struct SearchFile {
    std::string relative_path;  // "/"-separated, below the search root; names that are not UTF-8 made readable
    int folder_fd = -1;         // the open folder holding the file (during the visit only) ...
    std::string name;           // ... and its name there
    int target_fd = -1;         // or the target of a followed link, open as a path (during the visit only)

    // Opens the file for reading when it is still a regular file (a link in its
    // place is not followed, a fifo or device never read). Empty otherwise.
    util::UniqueFd open() const;
};

// Calls `visit` for each regular file until it answers false.
void walk_search_files(const SearchTree& tree, const WalkChoices& choices,
                       const std::function<bool(const SearchFile&)>& visit);

}  // namespace quellorn::search
