// Read-only views of a repository: what changed, the current branch, the branches.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "errors/git_error.hpp"
#include "git/handles.hpp"
#include "git/records.hpp"

namespace quellorn::git {

using errors::GitError;

// The entries of the status list sorted into staged, changes and untracked
// (a conflicted entry only in changes), each list in byte order of the path.
[[nodiscard]] std::expected<GitStatus, GitError> collect_status(git_repository* repo);

// HEAD's branch by its short name; none when HEAD is unreadable, unborn,
// detached or not valid UTF-8. Never fails.
std::optional<std::string> current_branch(git_repository* repo);

// Local and remote-tracking branches, each list in byte order of the name.
[[nodiscard]] std::expected<GitBranches, GitError> list_branches(git_repository* repo);

}  // namespace quellorn::git
