// The commit history of HEAD or of one local branch.
#pragma once

#include <expected>
#include <vector>

#include "errors/git_error.hpp"
#include "git/handles.hpp"
#include "git/options.hpp"
#include "git/records.hpp"

namespace quellorn::git {

using errors::GitError;

inline constexpr std::uint64_t kDefaultLogLimit = 50;

// Commits in topological and time order (children first), at most `limit`
// (50 by default), only those that changed `file` when it is given (compared
// with the first parent, without following renames).
[[nodiscard]] std::expected<std::vector<GitCommit>, GitError> log_commits(git_repository* repo, const LogOpts& opts);

}  // namespace quellorn::git
