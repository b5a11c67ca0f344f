// The difference between two states of a repository, as files, hunks and lines.
#pragma once

#include <expected>

#include "errors/git_error.hpp"
#include "git/handles.hpp"
#include "git/options.hpp"
#include "git/records.hpp"

namespace quellorn::git {

using errors::GitError;

// Two commits when commit_a or commit_b is given, else the sides `from` and
// `to` (HEAD's tree, the index, the working folder); 3 context lines, hunks
// one line apart merged, `file` as the only path filter. Untracked files,
// renames and binary content are not part of the result.
[[nodiscard]] std::expected<GitDiff, GitError> diff_between(git_repository* repo, const DiffOpts& opts);

}  // namespace quellorn::git
