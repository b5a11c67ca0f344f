// Throwing away the working-folder changes of whole files.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "errors/git_error.hpp"
#include "fs/hive_roots.hpp"
#include "git/handles.hpp"

namespace quellorn::git {

using errors::GitError;

// Untracked paths (new in the working folder, not staged) go to the trash;
// every other path gets HEAD's content back through one forced checkout,
// which runs first. Paths are taken literally, each must lie inside a
// registered hive root, and an empty list or a path naming the whole work
// folder is refused: a discard is never wider than the files it names.
std::expected<void, GitError> checkout_paths(git_repository* repo, const fs::HiveRoots& roots,
                                             const std::vector<std::string>& paths);

}  // namespace quellorn::git
