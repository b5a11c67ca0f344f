// Applying a unified diff text to the index or the working folder.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "errors/git_error.hpp"
#include "fs/hive_roots.hpp"
#include "git/handles.hpp"

namespace quellorn::git {

using errors::GitError;

// Parses `patch` (reversed first when `reverse`) and applies it, all or
// nothing, to the index (`cached`) or to the working folder. Before anything is
// applied, every file the patch names must lie inside a hive root (path_escape
// otherwise), and for the working folder none may lie beyond a symbolic link.
[[nodiscard]]
std::expected<void, GitError> apply_patch(git_repository* repo, const fs::HiveRoots& roots, std::string_view patch,
                                          bool reverse, bool cached);

// The inverse patch: "-" and "+" lines swapped, hunk ranges swapped, file
// headers and the other header lines unchanged, every line ending kept. Where
// a run of changed lines carries an end-of-file marker, its removed lines are
// moved before its added ones, as libgit2's parser requires.
std::string reverse_patch(std::string_view patch);

}  // namespace quellorn::git
