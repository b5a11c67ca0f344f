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

#include "errors/git_error.hpp"
#include "fs/hive_roots.hpp"
#include "git/diagnostics.hpp"
#include "git/repo_cache.hpp"
#include "runtime/async_runtime.hpp"
#include "runtime/deadline.hpp"

namespace quellorn::git {

using namespace std::chrono_literals;

// A command's name (as its time-out reports it) and its time limit, both from
// the command's table entry.
struct CommandSpec {
    std::string_view name;
    std::chrono::milliseconds limit;
};

template <class T>
using GitResult = std::expected<T, GitError>;

// Steps on the command's own task: `root` through the sandbox, then the cache.
[[nodiscard]]
std::expected<std::shared_ptr<RepoHandle>, GitError> open_for_command(const fs::HiveRoots& roots, RepoCache& cache,
                                                                      std::string_view root);

// What the success event names: the `root` argument as sent and the instant
// the command started.
struct FrameTrace {
    std::string root;
    runtime::Clock::time_point started = runtime::Clock::now();
};

// Runs `body(git_repository*)`, which answers GitResult<T>, on the blocking
// pool under the handle's lock and hands the command's answer to `done`: the
// body's own, timeout once spec.limit has passed ("join: ..." when the body
// ended abnormally). A success is reported as a "git command" debug event.
template <class T, class Body>
void run_locked(runtime::AsyncRuntime& runtime, std::shared_ptr<RepoHandle> handle, CommandSpec spec, FrameTrace trace,
                Body body, std::move_only_function<void(GitResult<T>)> done) {
    auto work = [handle = std::move(handle), body = std::move(body)]() mutable -> GitResult<T> {
        auto locked = handle->lock();
        return body(locked.repo());
    };
    runtime::run_blocking_with_deadline<GitResult<T>>(
        runtime, spec.limit, std::move(work),
        [spec, trace = std::move(trace), done = std::move(done)](runtime::BlockingOutcome<GitResult<T>> outcome) mutable {
            if (auto* timed_out = std::get_if<runtime::TimedOut>(&outcome))
                return done(std::unexpected(GitError::timeout(std::string(spec.name), timed_out->elapsed_ms)));
            if (auto* failed = std::get_if<runtime::WorkFailed>(&outcome))
                return done(std::unexpected(GitError::other("join: " + failed->what)));
            auto& result = std::get<0>(outcome);
            if (result) report_command(trace.root, spec.name, trace.started);
            done(std::move(result));
        });
}

// git_is_repo's own small frame: true when a repository (bare ones included)
// is found from `root` upwards within `limit`; false for every failure.
void is_repo(runtime::AsyncRuntime& runtime, const fs::HiveRoots& roots, std::string_view root,
             std::chrono::milliseconds limit, std::move_only_function<void(bool)> done);

// Discovery and opening alone, without cache or lock.
bool repository_found(const std::string& resolved);

}  // namespace quellorn::git
