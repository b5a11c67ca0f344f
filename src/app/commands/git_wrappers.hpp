// Wrappers of the source-control commands: the sixteen git commands, the
// default clone folder, and applying a worker's changes as a commit.
#pragma once

#include <memory>

#include "app/dispatcher.hpp"
#include "git/repo_cache.hpp"

namespace quellorn::app::commands {

// The managed state `cache` of the git commands: empty, at most 8 repositories.
std::shared_ptr<git::RepoCache> make_repo_cache();

void invoke_git_is_repo(CommandCall call, const CommandEnv& env);
void invoke_git_status(CommandCall call, const CommandEnv& env);
void invoke_git_branch_current(CommandCall call, const CommandEnv& env);
void invoke_git_branches(CommandCall call, const CommandEnv& env);
void invoke_git_log(CommandCall call, const CommandEnv& env);
void invoke_git_blame(CommandCall call, const CommandEnv& env);
void invoke_git_set_signature(CommandCall call, const CommandEnv& env);
void invoke_git_push(CommandCall call, const CommandEnv& env);
void invoke_git_diff(CommandCall call, const CommandEnv& env);
void invoke_git_stage(CommandCall call, const CommandEnv& env);
void invoke_git_unstage(CommandCall call, const CommandEnv& env);
void invoke_git_apply_patch(CommandCall call, const CommandEnv& env);
void invoke_git_checkout_path(CommandCall call, const CommandEnv& env);
void invoke_git_commit(CommandCall call, const CommandEnv& env);
void invoke_git_reset_soft(CommandCall call, const CommandEnv& env);
void invoke_git_clone(CommandCall call, const CommandEnv& env);
void invoke_default_clone_root(CommandCall call, const CommandEnv& env);
void invoke_apply_worker_diff(CommandCall call, const CommandEnv& env);

}  // namespace quellorn::app::commands
