// Recording the index as a commit, and undoing the last commit softly.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "errors/git_error.hpp"
#include "git/handles.hpp"

namespace quellorn::git {

using errors::GitError;

// A commit of the index on HEAD's branch (creating it on an unborn branch),
// author and committer the repository's configured identity (no_signature
// without one), with "\n\nSigned-off-by: name <email>\n" appended when
// `signoff`. Answers the new commit's id.
[[nodiscard]]
std::expected<std::string, GitError> commit_index(git_repository* repo, std::string_view message, bool signoff);

// HEAD back to its first parent; the index and the working folder stay.
[[nodiscard]] std::expected<void, GitError> reset_soft_to_parent(git_repository* repo);

}  // namespace quellorn::git
