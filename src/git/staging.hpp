// Putting whole files into the index and taking them out again.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "errors/git_error.hpp"
#include "fs/hive_roots.hpp"
#include "git/handles.hpp"

namespace quellorn::git {

using errors::GitError;

// Each path in order: added from the working folder when something exists
// there, else removed from the index (a deleted file is staged that way). The
// index is written once, after the last path; a failure leaves it unwritten.
// Every path must lie inside a hive root (checked for all before any change),
// so a repository larger than the hive never gets files above it staged.
[[nodiscard]]
std::expected<void, GitError> stage_paths(git_repository* repo, const fs::HiveRoots& roots,
                                          const std::vector<std::string>& paths);

// The index entries of exactly these paths back to HEAD's (removed when HEAD
// has none, or when there is no commit yet); the working folder is untouched.
// Paths are taken literally: "*.txt" names the file of that name only. Every
// path must lie inside a hive root.
[[nodiscard]]
std::expected<void, GitError> unstage_paths(git_repository* repo, const fs::HiveRoots& roots,
                                            const std::vector<std::string>& paths);

// The work folder of a repository that has one, without a trailing "/";
// invalid_argument "bare repository" otherwise.
[[nodiscard]] std::expected<std::string, GitError> work_folder(git_repository* repo);

}  // namespace quellorn::git
