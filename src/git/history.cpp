/*
 * Walks the history from HEAD or a branch and turns the commits it keeps into records. log_commits
 * drives the walk; with a file given, it asks touches about each commit and skips those that left
 * the file alone. A libgit2 failure on the way ends the whole call with an error, without the
 * commits found so far.
 */
#include "git/history.hpp"

#include <algorithm>

#include "fs/path_rules.hpp"
#include "git/commit_records.hpp"
#include "git/git_errors.hpp"

namespace quellorn::git {
namespace {

// Whether `commit` changed `file`: a diff against its first parent (or against
// nothing for a root commit) limited to that path names it on either side.
std::expected<bool, GitError> touches(git_repository* repo, git_commit* commit, const std::string& file,
                                      const fs::Components& wanted) {
    git_tree* tree_raw = nullptr;
    if (int rc = git_commit_tree(&tree_raw, commit); rc < 0) return std::unexpected(last_error(rc));
    TreePtr tree(tree_raw);
    // Stays null for a root commit, which libgit2 compares as an empty tree, so the files of that
    // commit count as added.
    TreePtr parent_tree;
    if (git_commit_parentcount(commit) > 0) {
        git_commit* parent_raw = nullptr;
        // Only parent 0 is compared: a merge counts as a change when its result differs from the
        // first parent, even if the other parent already had that content.
        if (int rc = git_commit_parent(&parent_raw, commit, 0); rc < 0) return std::unexpected(last_error(rc));
        CommitPtr parent(parent_raw);
        git_tree* ptree_raw = nullptr;
        if (int rc = git_commit_tree(&ptree_raw, parent.get()); rc < 0) return std::unexpected(last_error(rc));
        parent_tree.reset(ptree_raw);
    }
    git_diff_options opts = GIT_DIFF_OPTIONS_INIT;
    char* spec = const_cast<char*>(file.c_str());
    opts.pathspec = {&spec, 1};
    git_diff* diff_raw = nullptr;
    if (int rc = git_diff_tree_to_tree(&diff_raw, repo, parent_tree.get(), tree.get(), &opts); rc < 0)
        return std::unexpected(last_error(rc));
    DiffPtr diff(diff_raw);
    const std::size_t deltas = git_diff_num_deltas(diff.get());
    // The pathspec is only a first filter, since it also matches patterns and the contents of
    // folders. For "docs" it lets "docs/a.txt" through, whose components differ from those wanted,
    // so the exact comparison decides.
    for (std::size_t i = 0; i < deltas; ++i) {
        const git_diff_delta* d = git_diff_get_delta(diff.get(), i);
        // An added or deleted file may have a path on one side only, so both are tried.
        for (const char* path : {d->new_file.path, d->old_file.path})
            if (path && fs::split_components(path) == wanted) return true;
    }
    return false;
}

}  // namespace

std::expected<std::vector<GitCommit>, GitError> log_commits(git_repository* repo, const LogOpts& opts) {
    // A NUL would cut the text libgit2 receives and name another branch or file.
    if (opts.branch && opts.branch->find('\0') != std::string::npos)
        return std::unexpected(GitError::invalid_argument("branch contains a NUL character"));
    if (opts.file && opts.file->find('\0') != std::string::npos)
        return std::unexpected(GitError::invalid_argument("file contains a NUL character"));

    git_revwalk* walk_raw = nullptr;
    if (int rc = git_revwalk_new(&walk_raw, repo); rc < 0) return std::unexpected(last_error(rc));
    RevwalkPtr walk(walk_raw);
    if (int rc = git_revwalk_sorting(walk.get(), GIT_SORT_TOPOLOGICAL | GIT_SORT_TIME); rc < 0)
        return std::unexpected(last_error(rc));
    // The prefix limits the name to local branches: "main" becomes "refs/heads/main", and a tag of
    // the same name is not considered.
    int pushed = opts.branch ? git_revwalk_push_ref(walk.get(), ("refs/heads/" + *opts.branch).c_str())
                             : git_revwalk_push_head(walk.get());
    if (pushed < 0) return std::unexpected(last_error(pushed));

    const std::uint64_t limit = opts.limit ? opts.limit->value : kDefaultLogLimit;
    const fs::Components wanted = opts.file ? fs::split_components(*opts.file) : fs::Components{};
    std::vector<GitCommit> out;
    // Reserves for 64 records at most, so a huge limit does not allocate memory up front; the
    // vector still grows past that.
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(limit, 64)));
    // The limit counts commits kept, not commits visited: a file that changed rarely can take the
    // walk through the whole history. A limit of 0 returns an empty list.
    while (out.size() < limit) {
        git_oid oid;
        int rc = git_revwalk_next(&oid, walk.get());
        // The normal end of the history, which has to be told apart from the failures tested next.
        if (rc == GIT_ITEROVER) break;
        if (rc < 0) return std::unexpected(last_error(rc));
        git_commit* commit_raw = nullptr;
        if (int lrc = git_commit_lookup(&commit_raw, repo, &oid); lrc < 0) return std::unexpected(last_error(lrc));
        CommitPtr commit(commit_raw);
        if (opts.file) {
            auto changed = touches(repo, commit.get(), *opts.file, wanted);
            if (!changed) return std::unexpected(changed.error());
            if (!*changed) continue;
        }
        out.push_back(commit_record(commit.get()));
    }
    return out;
}

}  // namespace quellorn::git
