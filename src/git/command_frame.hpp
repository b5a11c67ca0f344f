// The frame every git command but clone shares: resolve `root` inside the hive
// roots, open its repository through the cache, run the body on the blocking
// pool holding the repository's lock under the command's time limit, and turn
// every failure into a GitError.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "app/async_runtime.hpp"
#include "errors/git_error.hpp"
#include "fs/hive_roots.hpp"
#include "git/deadline.hpp"
#include "git/diagnostics.hpp"
#include "git/repo_cache.hpp"

namespace quellorn::git {

using namespace std::chrono_literals;

// A command's name (as its time-out reports it) and its time limit.
struct CommandSpec {
    std::string_view name;
    std::chrono::milliseconds limit;
};

namespace commands {
inline constexpr CommandSpec kIsRepo{"git_is_repo", 5s};
inline constexpr CommandSpec kStatus{"git_status", 30s};
inline constexpr CommandSpec kBranchCurrent{"git_branch_current", 10s};
inline constexpr CommandSpec kBranches{"git_branches", 10s};
inline constexpr CommandSpec kLog{"git_log", 30s};
inline constexpr CommandSpec kBlame{"git_blame", 20s};
inline constexpr CommandSpec kSetSignature{"git_set_signature", 5s};
inline constexpr CommandSpec kPush{"git_push", 120s};
inline constexpr CommandSpec kDiff{"git_diff", 30s};
inline constexpr CommandSpec kStage{"git_stage", 30s};
inline constexpr CommandSpec kUnstage{"git_unstage", 30s};
inline constexpr CommandSpec kApplyPatch{"git_apply_patch", 30s};
inline constexpr CommandSpec kCheckoutPath{"git_checkout_path", 60s};
inline constexpr CommandSpec kCommit{"git_commit", 30s};
inline constexpr CommandSpec kResetSoft{"git_reset_soft", 15s};
}  // namespace commands

template <class T>
using GitResult = std::expected<T, GitError>;

// Steps on the command's own task: `root` through the sandbox, then the cache.
std::expected<std::shared_ptr<RepoHandle>, GitError> open_for_command(const fs::HiveRoots& roots, RepoCache& cache,
                                                                      std::string_view root);

// What the success event names: the `root` argument as sent and the instant
// the command started.
struct FrameTrace {
    std::string root;
    Clock::time_point started = Clock::now();
};

// Runs `body(git_repository*)`, which answers GitResult<T>, on the blocking
// pool under the handle's lock and hands the command's answer to `done`: the
// body's own, timeout once spec.limit has passed ("join: ..." when the body
// ended abnormally). A success is reported as a "git command" debug event.
template <class T, class Body>
void run_locked(app::AsyncRuntime& runtime, std::shared_ptr<RepoHandle> handle, CommandSpec spec, FrameTrace trace,
                Body body, std::move_only_function<void(GitResult<T>)> done) {
    auto work = [handle = std::move(handle), body = std::move(body)]() mutable -> GitResult<T> {
        auto locked = handle->lock();
        return body(locked.repo());
    };
    run_blocking_with_deadline<GitResult<T>>(
        runtime, spec.limit, std::move(work),
        [spec, trace = std::move(trace), done = std::move(done)](BlockingOutcome<GitResult<T>> outcome) mutable {
            if (auto* timed_out = std::get_if<TimedOut>(&outcome))
                return done(std::unexpected(GitError::timeout(std::string(spec.name), timed_out->elapsed_ms)));
            if (auto* failed = std::get_if<WorkFailed>(&outcome))
                return done(std::unexpected(GitError::other("join: " + failed->what)));
            auto& result = std::get<0>(outcome);
            if (result) report_command(trace.root, spec.name, trace.started);
            done(std::move(result));
        });
}

// git_is_repo's own small frame: true when a repository (bare ones included)
// is found from `root` upwards within 5 seconds; false for every failure.
void is_repo(app::AsyncRuntime& runtime, const fs::HiveRoots& roots, std::string_view root,
             std::move_only_function<void(bool)> done);

// Discovery and opening alone, without cache or lock.
bool repository_found(const std::string& resolved);

}  // namespace quellorn::git
