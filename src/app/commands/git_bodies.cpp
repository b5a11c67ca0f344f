/*
 * Holds the source-control commands that do not fit the in_repository frame. Each handler takes
 * its arguments and states in one step, does the checks that can fail early, and then moves the
 * Invocation into a completion callback that gives the answer. Time limits come from the command's
 * table entry through env.entry, so changing the table changes the behaviour here. Blame still
 * runs under the repository lock, while clone and the worker commit go through
 * run_blocking_with_deadline.
 */
#include "app/commands/git_bodies.hpp"

#include <string>
#include <variant>
#include <vector>

#include "commands/diff.hpp"
#include "commands/git_clone.hpp"
#include "git/blame.hpp"
#include "git/git_errors.hpp"
#include "runtime/deadline.hpp"

namespace quellorn::app::commands {

// Ignores both arguments; the frame that calls it has opened the repository by then, so a bad root
// is reported before this refusal.
git::GitResult<NoValue> refuse_push(git_repository*, const git::PushOpts&) {
    return std::unexpected(git::GitError::not_implemented());
}

void find_repository(runtime::CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), env.states);
    auto taken = take<Arg<std::string, "root">, State<fs::HiveRoots>>(inv);
    if (!taken) return;
    auto& [root, roots] = *taken;
    // The limit is dereferenced unchecked, so this command's table entry must set one.
    git::is_repo(env.runtime, *roots, root, *env.entry.limit,
                 [inv = std::move(inv)](bool found) mutable { inv.succeed(found); });
}

void blame_line_of_file(runtime::CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), env.states);
    auto taken = take<Arg<std::string, "root">, Arg<std::string, "file">, Arg<std::uint32_t, "line">,
                      State<fs::HiveRoots>, State<git::RepoCache>>(inv);
    if (!taken) return;
    auto& [root, file, line, roots, cache] = *taken;
    git::FrameTrace trace{root};
    auto handle = git::open_for_command(*roots, *cache, root);
    if (!handle) return inv.fail(handle.error());
    // Needs the open handle, so it has to come before the handle is moved into run_locked.
    auto relative = git::blame_path(*roots, **handle, file);
    if (!relative) return inv.fail(relative.error());
    // The body owns the checked path and a copy of the line, since the bindings from take end with
    // this function.
    git::run_locked<git::GitBlameLine>(
        env.runtime, std::move(*handle), git::CommandSpec{env.entry.name, *env.entry.limit}, std::move(trace),
        [relative = std::move(*relative), line = line](git_repository* repo) {
            return git::blame_line(repo, relative, line);
        },
        [inv = std::move(inv)](git::GitResult<git::GitBlameLine> outcome) mutable { inv.answer(outcome); });
}

void clone_repository(runtime::CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), env.states);
    auto taken = take<Arg<std::string, "url">, Arg<std::optional<std::string>, "destRoot">>(inv);
    if (!taken) return;
    auto& [url, dest_root] = *taken;
    // Runs before any work is queued, so a rejected request is answered at once and no clone
    // starts.
    auto prepared = quellorn::commands::prepare_clone(url, dest_root, quellorn::commands::home_folder());
    if (!prepared) return inv.fail(prepared.error());
    // app is fetched while inv is still whole; inv is moved into the completion below.
    auto work = [prepared = std::move(*prepared), app = inv.app()] {
        return quellorn::commands::run_clone(prepared, [&app](const git::CloneProgress& progress) {
            std::string payload;
            write_json(payload, progress);
            // Without an app handle the clone goes on and its progress is dropped, as is a failed
            // emit.
            if (app) (void)app->emit("git:clone:progress", std::move(payload));
        });
    };
    using Outcome = std::expected<std::string, errors::GitCloneError>;
    runtime::run_blocking_with_deadline<Outcome>(
        env.runtime, env.entry.limit, std::move(work),
        [inv = std::move(inv)](runtime::BlockingOutcome<Outcome> outcome) mutable {
            // The work itself broke down, as opposed to a clone that ran and returned an error;
            // "task join: " marks the difference for the page.
            if (auto* failed = std::get_if<runtime::WorkFailed>(&outcome))
                return inv.fail(errors::GitCloneError::other("task join: " + failed->what));
            inv.answer(std::get<0>(outcome));
        });
}

void commit_worker_changes(runtime::CommandCall call, const CommandEnv& env) {
    using quellorn::commands::ApplyWorkerDiffInput;
    using quellorn::commands::ApplyWorkerDiffResult;
    using errors::WorkerDiffError;
    Invocation inv(std::move(call), env.states);
    auto taken = take<Arg<ApplyWorkerDiffInput, "input">, State<fs::HiveRoots>, State<git::RepoCache>>(inv);
    if (!taken) return;
    auto& [input, roots, cache] = *taken;
    auto plan = quellorn::commands::plan_worker_diff(*roots, input);
    if (!plan) return inv.fail(plan.error());
    // The folder to open comes from the plan, not from a root argument, so planning must succeed
    // first.
    auto handle = cache->open(plan->working_dir);
    if (!handle) return inv.fail(WorkerDiffError::git(git::display_text(handle.error())));
    using Outcome = std::expected<ApplyWorkerDiffResult, WorkerDiffError>;
    // roots is copied into the work, which keeps the registry alive while stage_and_commit checks
    // paths against it.
    runtime::run_blocking_with_deadline<Outcome>(
        env.runtime, env.entry.limit,
        [handle = std::move(*handle), roots = roots, plan = std::move(*plan), input = std::move(input)] {
            return quellorn::commands::stage_and_commit(*handle, *roots, plan, input);
        },
        [inv = std::move(inv)](runtime::BlockingOutcome<Outcome> outcome) mutable {
            if (auto* failed = std::get_if<runtime::WorkFailed>(&outcome)) return inv.fail(WorkerDiffError::git(failed->what));
            // The first alternative is the work's own result, which may itself hold an error.
            inv.answer(std::get<0>(outcome));
        });
}

}  // namespace quellorn::app::commands
