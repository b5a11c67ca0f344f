/*
 * Stages a worker's changed files and, on request, commits them. A path passes through three
 * forms: as the caller wrote it, relative to the working directory once plan_worker_diff has
 * checked it, and relative to the repository once paths_in_repository has added the prefix.
 * Planning needs no repository and refuses the whole request at the first bad path, so nothing is
 * staged from a partly valid list. Failures of the sandbox and of git are mapped to one error type
 * on the way out.
 */
#include "commands/diff.hpp"

#include <climits>
#include <cstdlib>

#include "fs/io_error.hpp"
#include "fs/path_rules.hpp"
#include "git/commit.hpp"
#include "git/git_errors.hpp"
#include "git/git_text.hpp"
#include "git/repo_paths.hpp"
#include "git/staging.hpp"
#include "json/writer.hpp"
#include "util/text.hpp"

namespace quellorn::commands {
namespace {

WorkerDiffError from_sandbox(const fs::FsError& error) {
    switch (error.code()) {
        case fs::FsError::Code::EmptyPath: return WorkerDiffError::invalid("empty path");
        case fs::FsError::Code::PathEscape: return WorkerDiffError::path_traversal("path escapes hive");
        case fs::FsError::Code::NoHiveRoot: return WorkerDiffError::no_hive_root();
        default: return WorkerDiffError::invalid(fs::message_text(error));
    }
}

WorkerDiffError from_git(const git::GitError& error) {
    // A path whose folder is a link out of the hive, found when it is staged.
    if (error.code() == git::GitError::Code::PathEscape) return WorkerDiffError::path_traversal("path escapes hive");
    return WorkerDiffError::git(git::display_text(error));
}

// Compares whole components, so "a/../b" is refused while "a..b" passes.
bool has_parent_step(std::string_view path) {
    for (const auto& name : fs::split_components(path))
        if (name == "..") return true;
    return false;
}

// An absolute path that names an existing entry is compared in its canonical
// form; one that does not exist (any more) as written.
std::string canonical_or_written(const std::string& path) {
    // realpath writes at most PATH_MAX bytes, the terminating null included, into a buffer given
    // by the caller.
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
    return path;
}

}  // namespace

void write_json(std::string& out, const ApplyWorkerDiffResult& value) {
    json::ObjectWriter w(out);
    w.field("staged", value.staged).field("commit", value.commit);
    w.end();
}

std::expected<WorkerDiffPlan, WorkerDiffError> plan_worker_diff(const fs::HiveRoots& roots,
                                                                const ApplyWorkerDiffInput& input) {
    auto working_dir = roots.resolve(input.working_dir);
    if (!working_dir) return std::unexpected(from_sandbox(working_dir.error()));

    WorkerDiffPlan plan{std::move(*working_dir), {}};
    for (const auto& raw : input.paths) {
        const std::string path(util::trim(raw));
        if (path.empty()) continue;
        // Relative paths are kept as written, so a parent step has to be refused here. A null byte
        // would cut the text short at c_str(), and realpath would then resolve a different path
        // from the one given.
        if (has_parent_step(path) || path.find('\0') != std::string::npos)
            return std::unexpected(WorkerDiffError::path_traversal(path));
        if (path.starts_with('/')) {
            // With the working directory /h/app, the path /h/app/src/a.c becomes src/a.c, and
            // /h/other/a.c is refused.
            auto rest = git::relative_below(plan.working_dir, canonical_or_written(path));
            if (!rest) return std::unexpected(WorkerDiffError::path_traversal(path));
            plan.paths.push_back(git::lossy_text(*rest));
        } else {
            plan.paths.push_back(path);
        }
    }
    // Blank entries were skipped above, so a list of nothing but blanks ends here too, just like
    // an empty one.
    if (plan.paths.empty()) return std::unexpected(WorkerDiffError::invalid("no paths to stage"));
    return plan;
}

std::vector<std::string> paths_in_repository(const WorkerDiffPlan& plan, const std::string& workdir) {
    const auto prefix = git::relative_below(workdir, plan.working_dir);
    // The paths stay unchanged when the working directory is the repository's own root or does not
    // lie below it. Otherwise, with the root /r and the working directory /r/pkg, a.c becomes
    // pkg/a.c.
    if (!prefix || prefix->empty()) return plan.paths;
    std::vector<std::string> out;
    out.reserve(plan.paths.size());
    for (const auto& path : plan.paths) out.push_back(*prefix + "/" + path);
    return out;
}

std::expected<ApplyWorkerDiffResult, WorkerDiffError> stage_and_commit(git::RepoHandle& handle,
                                                                       const fs::HiveRoots& roots,
                                                                       const WorkerDiffPlan& plan,
                                                                       const ApplyWorkerDiffInput& input) {
    {
        // Held for this block only, since the commit below locks the same handle again.
        auto locked = handle.lock();
        if (auto staged = git::stage_paths(locked.repo(), roots, paths_in_repository(plan, handle.workdir()));
            !staged)
            return std::unexpected(from_git(staged.error()));
    }
    // Counts the planned paths, not the files changed: the inputs "a", "a" and a blank give 2.
    ApplyWorkerDiffResult result{plan.paths.size(), std::nullopt};
    if (!input.commit) return result;
    // Checked after staging, which stays in place either way.
    if (!input.commit_message) return std::unexpected(WorkerDiffError::invalid("commit_message required"));
    // Only the test trims; the commit receives the message with its surrounding whitespace.
    if (util::trim(*input.commit_message).empty())
        return std::unexpected(WorkerDiffError::invalid("commit_message empty"));
    auto locked = handle.lock();
    auto id = git::commit_index(locked.repo(), *input.commit_message, false);
    if (!id) return std::unexpected(from_git(id.error()));
    result.commit = std::move(*id);
    return result;
}

}  // namespace quellorn::commands
