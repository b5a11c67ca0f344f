// Paths named by the page, made relative to a repository's work folder.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "errors/git_error.hpp"

namespace quellorn::git {

using errors::GitError;

// The part of `path` below `folder` ("" for the folder itself), comparing
// whole names; none when `path` is not inside `folder`.
std::optional<std::string> relative_below(std::string_view folder, std::string_view path);

// A path of the page as libgit2 takes it: an absolute one must lie inside the
// work folder (its rest is used); a ".." anywhere is path_escape. A path that
// names the work folder itself, or nothing, is refused ("empty path"), since
// libgit2 reads an empty path filter as "every file"; so is one with a NUL,
// which libgit2 would cut short.
[[nodiscard]] std::expected<std::string, GitError> repo_relative_path(std::string_view path, std::string_view workdir);

}  // namespace quellorn::git
