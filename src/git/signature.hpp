// The git identity of one repository: user.name and user.email in its own configuration.
#pragma once

#include <expected>
#include <string_view>

#include "errors/git_error.hpp"
#include "git/handles.hpp"

namespace quellorn::git {

using errors::GitError;

// Trims both, refuses an empty name ("name is empty") and an address without
// "@" ("email is invalid"), then writes user.name and user.email.
[[nodiscard]]
std::expected<void, GitError> set_signature(git_repository* repo, std::string_view name, std::string_view email);

}  // namespace quellorn::git
