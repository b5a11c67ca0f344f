// Which commit last changed one line of one file.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "errors/git_error.hpp"
#include "fs/hive_roots.hpp"
#include "git/handles.hpp"
#include "git/records.hpp"
#include "git/repo_cache.hpp"

namespace quellorn::git {

using errors::GitError;

// The preparation before the time limit starts: `file` through the sandbox,
// then relative to the work folder (read under the repository's lock, so it
// waits for a running body). path_escape when it lies outside the work folder.
[[nodiscard]]
std::expected<std::string, GitError> blame_path(const fs::HiveRoots& roots, RepoHandle& handle, std::string_view file);

// The blame of `line` (1-based) of the committed file at `relative_path`.
[[nodiscard]]
std::expected<GitBlameLine, GitError> blame_line(git_repository* repo, const std::string& relative_path,
                                                 std::uint32_t line);

}  // namespace quellorn::git
