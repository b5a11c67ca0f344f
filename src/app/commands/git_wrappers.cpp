/*
 * Turns page calls into git operations on a repository inside a hive. A typical wrapper reads its
 * arguments, then calls framed, which opens the repository through open_framed and hands the body
 * to run_framed; the body runs on the blocking pool under the repository lock and its outcome
 * answers the call. Blame and checkout call the two halves themselves because they need the opened
 * state in between. Clone, the worker commit and the repository test take paths of their own. The
 * hive roots and the repository cache are managed states shared by the commands.
 */
#include "app/commands/git_wrappers.hpp"

#include "app/commands/command_groups.hpp"
#include "app/invocation.hpp"
#include "commands/diff.hpp"
#include "commands/git_clone.hpp"
#include "git/blame.hpp"
#include "git/command_frame.hpp"
#include "git/commit.hpp"
#include "git/diff.hpp"
#include "git/discard.hpp"
#include "git/git_errors.hpp"
#include "git/history.hpp"
#include "git/patch.hpp"
#include "git/signature.hpp"
#include "git/staging.hpp"
#include "git/status.hpp"

namespace quellorn::app::commands {
namespace {

using git::GitError;
using git::GitResult;

// A repository opened for one framed command, with what its answer needs.
struct Opened {
    // Used to check paths against the hive. run_framed does not pass it on, so a body that needs
    // it must hold its own copy.
    std::shared_ptr<fs::HiveRoots> roots;
    // Moved into run_locked, so it can be used just until run_framed is called.
    std::shared_ptr<git::RepoHandle> handle;
    git::FrameTrace trace;
};

// The frame's steps on the command's task: the managed states, `root` through
// the sandbox, the repository through the cache. Nothing when the call has
// been answered (a missing state, or the frame's error).
std::optional<Opened> open_framed(Invocation& inv, const std::string& root) {
    // Created before the lookups and carried in Opened to run_locked, so one trace follows the
    // command from here to its end.
    git::FrameTrace trace{root};
    auto roots = inv.state<fs::HiveRoots>("roots");
    if (!roots) return std::nullopt;
    auto cache = inv.state<git::RepoCache>("cache");
    if (!cache) return std::nullopt;
    auto handle = git::open_for_command(*roots, *cache, root);
    if (!handle) {
        // The call is answered here, so a caller that gets nullopt must simply return; answering
        // again would be a second answer.
        inv.fail(handle.error());
        return std::nullopt;
    }
    return Opened{std::move(roots), std::move(*handle), std::move(trace)};
}

// The body on the blocking pool under the lock and the time limit; its
// outcome answers the call.
template <class T, class Body>
void run_framed(Invocation inv, const CommandEnv& env, Opened opened, git::CommandSpec spec, Body body) {
    // The Invocation travels in the completion and not in the body, so the body just computes and
    // cannot answer by itself. The handle and the trace are moved out of opened; its roots are
    // released when this function returns.
    git::run_locked<T>(env.runtime, std::move(opened.handle), spec, std::move(opened.trace), std::move(body),
                       [inv = std::move(inv)](GitResult<T> outcome) mutable { inv.answer(outcome); });
}

// Gives operations without a result the GitResult shape that run_framed expects: an error is
// copied across, and success becomes a NoValue.
GitResult<NoValue> to_null(const std::expected<void, GitError>& outcome) {
    if (!outcome) return std::unexpected(outcome.error());
    return NoValue{};
}

// The common case: a command of `root` and further arguments whose body needs
// only the locked repository.
template <class T, class Body>
void framed(Invocation inv, const CommandEnv& env, const std::string& root, git::CommandSpec spec, Body body) {
    // root is needed just for opening, so a reference is enough; the queued body never sees it.
    auto opened = open_framed(inv, root);
    if (!opened) return;
    run_framed<T>(std::move(inv), env, std::move(*opened), spec, std::move(body));
}

}  // namespace

// Each call makes a new, separate cache. The wrappers look it up as the managed state "cache", so
// one instance has to be registered there for them to share open repositories.
std::shared_ptr<git::RepoCache> make_repo_cache() { return std::make_shared<git::RepoCache>(); }

void invoke_git_is_repo(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "git_is_repo", env.states);
    auto root = inv.arg<std::string>("root");
    if (!root) return;
    auto roots = inv.state<fs::HiveRoots>("roots");
    if (!roots) return;
    // Bypasses open_framed, which would answer an error for a folder it cannot open; here the
    // answer is a plain true or false. No cache is needed either.
    git::is_repo(env.runtime, *roots, *root, [inv = std::move(inv)](bool found) mutable { inv.succeed(found); });
}

void invoke_git_status(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "git_status", env.states);
    auto root = inv.arg<std::string>("root");
    if (!root) return;
    // inv is moved away by this call, so arguments have to be read before it and nothing may touch
    // inv after it.
    framed<git::GitStatus>(std::move(inv), env, *root, git::commands::kStatus,
                           [](git_repository* repo) { return git::collect_status(repo); });
}

void invoke_git_branch_current(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "git_branch_current", env.states);
    auto root = inv.arg<std::string>("root");
    if (!root) return;
    // The body's return type is spelled out so that current_branch's value is converted to a
    // GitResult. An empty optional is then a success without a branch name, not an error.
    framed<std::optional<std::string>>(std::move(inv), env, *root, git::commands::kBranchCurrent,
                                       [](git_repository* repo) -> GitResult<std::optional<std::string>> {
                                           return git::current_branch(repo);
                                       });
}

void invoke_git_branches(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "git_branches", env.states);
    auto root = inv.arg<std::string>("root");
    if (!root) return;
    framed<git::GitBranches>(std::move(inv), env, *root, git::commands::kBranches,
                             [](git_repository* repo) { return git::list_branches(repo); });
}

void invoke_git_log(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "git_log", env.states);
    auto root = inv.arg<std::string>("root");
    if (!root) return;
    // opts is required as a whole: a call without it ends here and the repository is not opened.
    auto opts = inv.arg<git::LogOpts>("opts");
    if (!opts) return;
    framed<std::vector<git::GitCommit>>(std::move(inv), env, *root, git::commands::kLog,
                                        [opts = std::move(*opts)](git_repository* repo) {
                                            return git::log_commits(repo, opts);
                                        });
}

void invoke_git_blame(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "git_blame", env.states);
    auto root = inv.arg<std::string>("root");
    if (!root) return;
    auto file = inv.arg<std::string>("file");
    if (!file) return;
    auto line = inv.arg<std::uint32_t>("line");
    if (!line) return;
    // Opened by hand instead of through framed, because the file's path has to be resolved against
    // the open repository before the body is queued.
    auto opened = open_framed(inv, *root);
    if (!opened) return;
    // Before the time limit starts: it may wait for another body's lock.
    auto relative = git::blame_path(*opened->roots, *opened->handle, *file);
    // inv has not been moved yet, so the path error can still be answered here.
    if (!relative) return inv.fail(relative.error());
    // The body works with the checked relative path, not with the file argument as the page sent
    // it.
    run_framed<git::GitBlameLine>(std::move(inv), env, std::move(*opened), git::commands::kBlame,
                                  [relative = std::move(*relative), line = *line](git_repository* repo) {
                                      return git::blame_line(repo, relative, line);
                                  });
}

void invoke_git_set_signature(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "git_set_signature", env.states);
    auto root = inv.arg<std::string>("root");
    if (!root) return;
    auto name = inv.arg<std::string>("name");
    if (!name) return;
    auto email = inv.arg<std::string>("email");
    if (!email) return;
    // Name and email are both strings, so swapping them would still compile; keep the order that
    // set_signature takes.
    framed<NoValue>(std::move(inv), env, *root, git::commands::kSetSignature,
                    [name = std::move(*name), email = std::move(*email)](git_repository* repo) {
                        return to_null(git::set_signature(repo, name, email));
                    });
}

void invoke_git_push(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "git_push", env.states);
    auto root = inv.arg<std::string>("root");
    if (!root) return;
    // The options are not used by the body, but they must still be readable for the call to get as
    // far as the refusal.
    auto opts = inv.arg<git::PushOpts>("opts");
    if (!opts) return;
    // The repository is opened first, so a bad root gets the frame's error and a good one gets
    // not_implemented. The explicit return type is needed: without it the lambda would return a
    // bare std::unexpected.
    framed<NoValue>(std::move(inv), env, *root, git::commands::kPush,
                    [](git_repository*) -> GitResult<NoValue> { return std::unexpected(GitError::not_implemented()); });
}

void invoke_git_diff(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "git_diff", env.states);
    auto root = inv.arg<std::string>("root");
    if (!root) return;
    auto opts = inv.arg<git::DiffOpts>("opts");
    if (!opts) return;
    // The options are owned by the closure, so diff_between reads them while the repository is
    // locked without relying on this function's locals.
    framed<git::GitDiff>(std::move(inv), env, *root, git::commands::kDiff,
                         [opts = std::move(*opts)](git_repository* repo) { return git::diff_between(repo, opts); });
}

void invoke_git_stage(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "git_stage", env.states);
    auto root = inv.arg<std::string>("root");
    if (!root) return;
    auto paths = inv.arg<std::vector<std::string>>("paths");
    if (!paths) return;
    // The whole list goes to one call under one lock, so no other framed command on this
    // repository runs between two of its paths.
    framed<NoValue>(std::move(inv), env, *root, git::commands::kStage,
                    [paths = std::move(*paths)](git_repository* repo) {
                        return to_null(git::stage_paths(repo, paths));
                    });
}

void invoke_git_unstage(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "git_unstage", env.states);
    auto root = inv.arg<std::string>("root");
    if (!root) return;
    auto paths = inv.arg<std::vector<std::string>>("paths");
    if (!paths) return;
    // Mirrors git_stage: the same arguments and the same empty answer, with the paths handled
    // together under one lock.
    framed<NoValue>(std::move(inv), env, *root, git::commands::kUnstage,
                    [paths = std::move(*paths)](git_repository* repo) {
                        return to_null(git::unstage_paths(repo, paths));
                    });
}

void invoke_git_apply_patch(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "git_apply_patch", env.states);
    auto root = inv.arg<std::string>("root");
    if (!root) return;
    auto patch = inv.arg<std::string>("patch");
    if (!patch) return;
    // reverse and cached are required, unlike the optional flags of the file commands: leaving one
    // out ends the call instead of meaning false.
    auto reverse = inv.arg<bool>("reverse");
    if (!reverse) return;
    auto cached = inv.arg<bool>("cached");
    if (!cached) return;
    framed<NoValue>(std::move(inv), env, *root, git::commands::kApplyPatch,
                    [patch = std::move(*patch), reverse = *reverse, cached = *cached](git_repository* repo) {
                        // Two adjacent bools: swapping them compiles silently and would apply the
                        // patch in the wrong direction or to the wrong target.
                        return to_null(git::apply_patch(repo, patch, reverse, cached));
                    });
}

void invoke_git_checkout_path(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "git_checkout_path", env.states);
    auto root = inv.arg<std::string>("root");
    if (!root) return;
    auto paths = inv.arg<std::vector<std::string>>("paths");
    if (!paths) return;
    // Opened by hand because the body needs the hive roots as well as the repository, and framed
    // passes just the latter.
    auto opened = open_framed(inv, *root);
    if (!opened) return;
    // Must be copied before opened is moved into run_framed, which drops its own roots on return
    // while the body may still be waiting to run.
    auto roots = opened->roots;
    run_framed<NoValue>(std::move(inv), env, std::move(*opened), git::commands::kCheckoutPath,
                        [roots = std::move(roots), paths = std::move(*paths)](git_repository* repo) {
                            // The roots go along so that the paths can be checked against the
                            // hive; the repository's working folder may reach beyond it.
                            return to_null(git::checkout_paths(repo, *roots, paths));
                        });
}

void invoke_git_commit(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "git_commit", env.states);
    auto root = inv.arg<std::string>("root");
    if (!root) return;
    auto message = inv.arg<std::string>("message");
    if (!message) return;
    // Required like the message: the page has to state true or false.
    auto signoff = inv.arg<bool>("signoff");
    if (!signoff) return;
    // The answer is the string that commit_index returns, so this command has a value where the
    // other changes to the repository answer NoValue.
    framed<std::string>(std::move(inv), env, *root, git::commands::kCommit,
                        [message = std::move(*message), signoff = *signoff](git_repository* repo) {
                            return git::commit_index(repo, message, signoff);
                        });
}

void invoke_git_reset_soft(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "git_reset_soft", env.states);
    auto root = inv.arg<std::string>("root");
    if (!root) return;
    // Takes nothing but root: the target is fixed to the parent commit, so repeated calls step
    // back one commit each time.
    framed<NoValue>(std::move(inv), env, *root, git::commands::kResetSoft,
                    [](git_repository* repo) { return to_null(git::reset_soft_to_parent(repo)); });
}

// No time limit and no repository lock: a clone may take as long as it needs.
void invoke_git_clone(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "git_clone", env.states);
    auto url = inv.arg<std::string>("url");
    if (!url) return;
    // destRoot may be absent; prepare_clone then receives an empty optional together with the home
    // folder.
    auto dest_root = inv.optional_arg<std::string>("destRoot");
    if (!dest_root) return;
    // Runs here and not in the pool, so an unusable request is answered before a task exists.
    auto prepared = quellorn::commands::prepare_clone(*url, *dest_root, quellorn::commands::home_folder());
    if (!prepared) return inv.fail(prepared.error());
    // Fetched before inv is moved into the completion; the work keeps its own copy of the handle
    // for progress events.
    auto app = inv.app();
    auto work = [prepared = std::move(*prepared), app = std::move(app)] {
        // The progress callback refers to the app handle stored in the enclosing work closure, so
        // it is valid while run_clone runs and must not be kept longer.
        return quellorn::commands::run_clone(prepared, [&app](const git::CloneProgress& progress) {
            std::string payload;
            write_json(payload, progress);
            // A missing app handle or a failed emit loses just the progress message; the clone
            // itself continues.
            if (app) (void)app->emit("git:clone:progress", std::move(payload));
        });
    };
    using Outcome = std::expected<std::string, errors::GitCloneError>;
    // std::nullopt switches the deadline off. The completion owns the Invocation and gives the
    // final answer, after the progress events sent by the work.
    git::run_blocking_with_deadline<Outcome>(
        env.runtime, std::nullopt, std::move(work),
        [inv = std::move(inv)](git::BlockingOutcome<Outcome> outcome) mutable {
            // Two kinds of failure are kept apart: WorkFailed means that the task broke down and
            // gets the "task join: " prefix, while an error from the clone itself is inside the
            // outcome answered below.
            if (auto* failed = std::get_if<git::WorkFailed>(&outcome))
                return inv.fail(errors::GitCloneError::other("task join: " + failed->what));
            inv.answer(std::get<0>(outcome));
        });
}

void invoke_default_clone_root(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "default_clone_root", env.states);
    // Needs no argument or state and has no failure answer.
    inv.succeed(quellorn::commands::default_clone_root_dir());
}

void invoke_apply_worker_diff(CommandCall call, const CommandEnv& env) {
    using quellorn::commands::ApplyWorkerDiffInput;
    using quellorn::commands::ApplyWorkerDiffResult;
    using errors::WorkerDiffError;
    Invocation inv(std::move(call), "apply_worker_diff", env.states);
    auto input = inv.arg<ApplyWorkerDiffInput>("input");
    if (!input) return;
    auto roots = inv.state<fs::HiveRoots>("roots");
    if (!roots) return;
    auto cache = inv.state<git::RepoCache>("cache");
    if (!cache) return;
    // Planning needs the roots and the input but no repository, so a rejected input is answered
    // before one is opened.
    auto plan = quellorn::commands::plan_worker_diff(*roots, *input);
    if (!plan) return inv.fail(plan.error());
    // The repository is taken from the plan's working folder, as this command has no root
    // argument, and it comes straight from the cache without the frame's steps.
    auto handle = cache->open(plan->working_dir);
    // The page expects one error type from this command, so a git error is turned into its display
    // text and wrapped.
    if (!handle) return inv.fail(WorkerDiffError::git(git::display_text(handle.error())));
    using Outcome = std::expected<ApplyWorkerDiffResult, WorkerDiffError>;
    // plan and input are moved in after their last use above; the handle in the closure keeps the
    // repository open until the commit is done.
    git::run_blocking_with_deadline<Outcome>(
        env.runtime, std::nullopt,
        [handle = std::move(*handle), plan = std::move(*plan), input = std::move(*input)] {
            return quellorn::commands::stage_and_commit(*handle, plan, input);
        },
        [inv = std::move(inv)](git::BlockingOutcome<Outcome> outcome) mutable {
            if (auto* failed = std::get_if<git::WorkFailed>(&outcome))
                return inv.fail(WorkerDiffError::git(failed->what));
            // Holds either the commit's result or a WorkerDiffError from stage_and_commit; answer
            // deals with both.
            inv.answer(std::get<0>(outcome));
        });
}

std::span<const CommandEntry> git_commands() {
    using enum RunMode;
    // Entries are in byte order of their names, so git_branch_current precedes git_branches.
    // default_clone_root is the one Synchronous entry; the others may answer after their wrapper
    // has returned. A new command needs its wrapper, the same name in its Invocation, and a line
    // here.
    static constexpr CommandEntry kCommands[] = {
        {"apply_worker_diff", Asynchronous, invoke_apply_worker_diff},
        {"default_clone_root", Synchronous, invoke_default_clone_root},
        {"git_apply_patch", Asynchronous, invoke_git_apply_patch},
        {"git_blame", Asynchronous, invoke_git_blame},
        {"git_branch_current", Asynchronous, invoke_git_branch_current},
        {"git_branches", Asynchronous, invoke_git_branches},
        {"git_checkout_path", Asynchronous, invoke_git_checkout_path},
        {"git_clone", Asynchronous, invoke_git_clone},
        {"git_commit", Asynchronous, invoke_git_commit},
        {"git_diff", Asynchronous, invoke_git_diff},
        {"git_is_repo", Asynchronous, invoke_git_is_repo},
        {"git_log", Asynchronous, invoke_git_log},
        {"git_push", Asynchronous, invoke_git_push},
        {"git_reset_soft", Asynchronous, invoke_git_reset_soft},
        {"git_set_signature", Asynchronous, invoke_git_set_signature},
        {"git_stage", Asynchronous, invoke_git_stage},
        {"git_status", Asynchronous, invoke_git_status},
        {"git_unstage", Asynchronous, invoke_git_unstage},
    };
    return kCommands;
}

}  // namespace quellorn::app::commands
