// Source-control commands. Most run in a repository of a hive:
//
//   in_repository<Body, Params...>
//
// reads the argument `root` and then Params (as bind<> does), takes `roots` and
// `cache`, resolves `root` inside the hive roots, opens its repository through
// the cache and runs Body(git_repository*, params...) on the blocking pool under
// the repository's lock and the entry's time limit. Body answers a GitResult (or
// a plain value); a time-out answers {"code":"timeout"} with the command's name.
//
//   in_hive_repository<Body, Params...>
//
// the same for a body that changes the index or the working folder: it runs as
// Body(git_repository*, const fs::HiveRoots&, params...), so that it can keep
// every path it touches inside a hive (the repository may be larger).
//
// The commands that do not fit that frame have bodies of their own below.
#pragma once

#include <git2.h>

#include <type_traits>

#include "app/binding.hpp"
#include "fs/hive_roots.hpp"
#include "git/command_frame.hpp"
#include "git/options.hpp"
#include "git/repo_cache.hpp"

namespace quellorn::app::commands {

namespace git_frame {

template <class R>
struct Outcome {
    using Value = R;
    [[nodiscard]] static git::GitResult<R> of(R&& value) { return std::move(value); }
};
template <class T>
struct Outcome<git::GitResult<T>> {
    using Value = T;
    [[nodiscard]] static git::GitResult<T> of(git::GitResult<T>&& result) { return std::move(result); }
};
template <>
struct Outcome<std::expected<void, git::GitError>> {
    using Value = NoValue;
    [[nodiscard]] static git::GitResult<NoValue> of(std::expected<void, git::GitError>&& result) {
        if (!result) return std::unexpected(std::move(result.error()));
        return NoValue{};
    }
};

template <bool WithRoots, auto Body, class... Ps>
void run_in_repository(runtime::CommandCall call, const CommandEnv& env) {
    using binding::Slots;
    Invocation inv(std::move(call), env.states);
    Slots<Arg<std::string, "root">, Ps..., State<fs::HiveRoots>, State<git::RepoCache>> slots;
    if (!binding::take_all<Arg<std::string, "root">, Ps..., State<fs::HiveRoots>, State<git::RepoCache>>(inv, slots))
        return;
    constexpr std::size_t kRoots = sizeof...(Ps) + 1;
    const std::string& root = *std::get<0>(slots);
    git::FrameTrace trace{root};
    auto handle = git::open_for_command(**std::get<kRoots>(slots), **std::get<kRoots + 1>(slots), root);
    if (!handle) return inv.fail(handle.error());

    // The body's own parameters, without root and the frame's states.
    auto params = [&]<std::size_t... I>(std::index_sequence<I...>) {
        return Slots<Ps...>{std::move(std::get<1 + I>(slots))...};
    }(std::index_sequence_for<Ps...>{});
    std::shared_ptr<fs::HiveRoots> roots = *std::get<kRoots>(slots);
    auto call_body = [](auto& params, git_repository* repo, const fs::HiveRoots& roots) -> decltype(auto) {
        if constexpr (WithRoots) return binding::call_with<Ps...>(Body, params, repo, roots);
        else return binding::call_with<Ps...>(Body, params, repo);
    };
    using Result = std::remove_cvref_t<decltype(call_body(params, std::declval<git_repository*>(), *roots))>;
    using Value = typename Outcome<Result>::Value;
    git::run_locked<Value>(
        env.runtime, std::move(*handle), git::CommandSpec{env.entry.name, *env.entry.limit}, std::move(trace),
        [params = std::move(params), roots = std::move(roots), call_body](git_repository* repo) mutable {
            return Outcome<Result>::of(call_body(params, repo, *roots));
        },
        [inv = std::move(inv)](git::GitResult<Value> outcome) mutable { inv.answer(outcome); });
}

}  // namespace git_frame

template <auto Body, class... Params>
inline constexpr CommandFn in_repository = &git_frame::run_in_repository<false, Body, Params...>;
template <auto Body, class... Params>
inline constexpr CommandFn in_hive_repository = &git_frame::run_in_repository<true, Body, Params...>;

// git_push: the repository is framed like any other, and pushing is not offered.
[[nodiscard]] git::GitResult<NoValue> refuse_push(git_repository* repo, const git::PushOpts& opts);

// git_is_repo: true when `root`, inside a hive, is in a repository (bare ones
// too), found within the entry's time limit; false for every failure.
void find_repository(runtime::CommandCall call, const CommandEnv& env);
// git_blame: the file's path is checked against the hive before the time limit
// starts (it may wait for another body's lock), then one line is blamed.
void blame_line_of_file(runtime::CommandCall call, const CommandEnv& env);
// git_clone: no time limit and no repository lock; progress goes to the page.
void clone_repository(runtime::CommandCall call, const CommandEnv& env);
// apply_worker_diff: stages a worker's changes and commits them.
void commit_worker_changes(runtime::CommandCall call, const CommandEnv& env);

}  // namespace quellorn::app::commands
