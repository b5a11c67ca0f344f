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
// which runs first. A file staged as new (HEAD has none) leaves the index and
// its working copy goes to the trash, rather than being deleted outright. Paths are taken literally, each must lie inside a
// registered hive root, and an empty list or a path naming the whole work
// folder is refused: a discard is never wider than the files it names.
[[nodiscard]]
std::expected<void, GitError> checkout_paths(git_repository* repo, const fs::HiveRoots& roots,
                                             const std::vector<std::string>& paths);

}  // namespace quellorn::git
