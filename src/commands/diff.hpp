// Staging (and on request committing) the files a worker changed, in the git
// repository that holds the worker's folder.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "errors/worker_diff_error.hpp"
#include "fs/hive_roots.hpp"
#include "git/repo_cache.hpp"
#include "json/describe.hpp"

namespace quellorn::commands {

using errors::WorkerDiffError;

struct ApplyWorkerDiffInput {
    std::string working_dir;
    std::vector<std::string> paths;
    bool commit = false;
    std::optional<std::string> commit_message;
};
inline auto json_record(json::Tag<ApplyWorkerDiffInput>) {
    using T = ApplyWorkerDiffInput;
    return json::record("ApplyWorkerDiffInput",
                        json::required("working_dir", &T::working_dir),
                        json::required("paths", &T::paths),
                        json::defaulted("commit", &T::commit),
                        json::optional("commit_message", &T::commit_message));
}

struct ApplyWorkerDiffResult {
    std::uint64_t staged = 0;
    std::optional<std::string> commit;
};
void write_json(std::string& out, const ApplyWorkerDiffResult& value);

// The canonical working folder and the accepted paths, relative to it.
struct WorkerDiffPlan {
    std::string working_dir;
    std::vector<std::string> paths;
};

// The checks made before the repository is touched: the working folder
// through the sandbox, then every path (blank ones skipped; a ".." anywhere,
// or an absolute path outside the working folder, refused with its text). A
// list that leaves nothing to stage is refused ("no paths to stage"): staging
// everything in its place would sweep unrelated changes into the index.
[[nodiscard]]
std::expected<WorkerDiffPlan, WorkerDiffError> plan_worker_diff(const fs::HiveRoots& roots,
                                                                const ApplyWorkerDiffInput& input);

// The accepted paths as the repository names them: each is relative to the
// working folder, which may lie below the top of the work tree.
std::vector<std::string> paths_in_repository(const WorkerDiffPlan& plan, const std::string& workdir);

// Stages the paths under the repository's lock (each must lie inside a hive
// root, also when a folder on the way is a link), then (when asked, and only
// with a non-blank message) commits in a second hold of the lock.
[[nodiscard]]
std::expected<ApplyWorkerDiffResult, WorkerDiffError> stage_and_commit(git::RepoHandle& handle,
                                                                       const fs::HiveRoots& roots,
                                                                       const WorkerDiffPlan& plan,
                                                                       const ApplyWorkerDiffInput& input);

}  // namespace quellorn::commands
