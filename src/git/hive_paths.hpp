// The paths of a repository that the program may change: those inside a
// registered hive root. A hive folder may lie inside a larger repository, whose
// work folder is then above the hive; the page names paths relative to that work
// folder, so each one is checked here before the index or a file is touched.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "errors/git_error.hpp"
#include "fs/hive_roots.hpp"

namespace quellorn::git {

using errors::GitError;

// A path of the page inside a hive: as libgit2 takes it (relative to the work
// folder, "/" between names) and as the sandbox resolved it on disk (its folder
// resolved, its own name kept, so a link there is the link itself).
struct HivePath {
    std::string relative;
    std::string on_disk;
};

// `path` made repository-relative (repo_relative_path) and then checked to lie
// inside a registered hive root: path_escape when it does not, also when a link
// on the way leads out of every root.
[[nodiscard]]
std::expected<HivePath, GitError> hive_path(const fs::HiveRoots& roots, const std::string& workdir,
                                            std::string_view path);

// Every path checked as above, all before anything changes; the first refusal
// ends it.
[[nodiscard]]
std::expected<std::vector<HivePath>, GitError> hive_paths(const fs::HiveRoots& roots, const std::string& workdir,
                                                          const std::vector<std::string>& paths);

// Refuses a repository-relative path one of whose folders below the work
// folder is a symbolic link: a write there would land wherever the link points
// ("beyond a symbolic link", as git apply says). The path's own entry may be a
// link: libgit2 replaces or refuses it, never writes through it.
[[nodiscard]] std::expected<void, GitError> not_beyond_a_link(const std::string& workdir, std::string_view relative);

}  // namespace quellorn::git
