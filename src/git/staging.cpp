/*
 * Moves paths into the index and back out of it. Both directions find the work folder, check every
 * path against the hive roots, open the index, change it entry by entry and write it once at the
 * end. Staging takes the state on disk, while unstaging takes the state of HEAD's tree, or drops
 * the entries when there is no such tree. Since the write comes last, an early error leaves the
 * index file as it was.
 */
#include "git/staging.hpp"

#include <sys/stat.h>

#include "git/git_errors.hpp"
#include "git/hive_paths.hpp"
#include "git/repo_cache.hpp"

namespace quellorn::git {

// The result has no trailing "/", which callers rely on when they join it to a relative path. A
// bare repository has no work folder and is refused.
std::expected<std::string, GitError> work_folder(git_repository* repo) {
    const char* dir = git_repository_workdir(repo);
    if (dir == nullptr) return std::unexpected(GitError::invalid_argument("bare repository"));
    return normalize_folder(dir);
}

std::expected<void, GitError> stage_paths(git_repository* repo, const fs::HiveRoots& roots,
                                          const std::vector<std::string>& paths) {
    auto workdir = work_folder(repo);
    if (!workdir) return std::unexpected(workdir.error());
    auto checked = hive_paths(roots, *workdir, paths);
    if (!checked) return std::unexpected(checked.error());
    git_index* index_raw = nullptr;
    if (int rc = git_repository_index(&index_raw, repo); rc < 0) return std::unexpected(last_error(rc));
    IndexPtr index(index_raw);
    for (const auto& path : *checked) {
        struct stat st {};
        const std::string full = *workdir + "/" + path.relative;
        // The disk decides what staging means: a path found there is added with its present
        // content, and otherwise its entry is removed, which is how a deletion is staged. The
        // result of the removal is ignored, so a path the index never held does not fail the call.
        if (::stat(full.c_str(), &st) == 0) {
            if (int rc = git_index_add_bypath(index.get(), path.relative.c_str()); rc < 0)
                return std::unexpected(last_error(rc));
        } else {
            (void)git_index_remove_bypath(index.get(), path.relative.c_str());
        }
    }
    if (int rc = git_index_write(index.get()); rc < 0) return std::unexpected(last_error(rc));
    return {};
}

namespace {

// A reset of the index to `tree` for these paths, as libgit2's own default
// reset does it, but with the paths matched literally.
std::expected<void, GitError> reset_to_tree(git_repository* repo, git_index* index, git_tree* tree,
                                            const std::vector<std::string>& relative) {
    // libgit2's string array wants char pointers that are not const. They point into the strings
    // of `relative`, which must therefore stay unchanged until the diff has been made.
    std::vector<char*> specs;
    for (const auto& path : relative) specs.push_back(const_cast<char*>(path.c_str()));
    git_diff_options opts = GIT_DIFF_OPTIONS_INIT;
    // Reversed: the old side is the index and the new side the tree to return to.
    opts.flags = GIT_DIFF_REVERSE | GIT_DIFF_DISABLE_PATHSPEC_MATCH;
    opts.pathspec = {specs.data(), specs.size()};
    git_diff* diff_raw = nullptr;
    if (int rc = git_diff_tree_to_index(&diff_raw, repo, tree, index, &opts); rc < 0)
        return std::unexpected(last_error(rc));
    DiffPtr diff(diff_raw);
    const std::size_t deltas = git_diff_num_deltas(diff.get());
    for (std::size_t i = 0; i < deltas; ++i) {
        const git_diff_delta* d = git_diff_get_delta(diff.get(), i);
        // Conflict entries for the path go first, so that none remain beside the entry restored
        // below. GIT_ENOTFOUND is the usual case of a path without a conflict.
        if (int rc = git_index_conflict_remove(index, d->old_file.path); rc < 0 && rc != GIT_ENOTFOUND)
            return std::unexpected(last_error(rc));
        // Because the diff is reversed, "deleted" means that the index has the path and the tree
        // does not: a newly added file whose unstaging removes its entry.
        if (d->status == GIT_DELTA_DELETED) {
            if (int rc = git_index_remove(index, d->old_file.path, 0); rc < 0) return std::unexpected(last_error(rc));
        } else {
            // The entry is rebuilt from the tree's side alone. Its blob is already in the
            // repository, so no file is read and the working copy keeps its changes; the remaining
            // fields stay zero.
            git_index_entry entry{};
            entry.mode = d->new_file.mode;
            entry.id = d->new_file.id;
            entry.path = d->new_file.path;
            if (int rc = git_index_add(index, &entry); rc < 0) return std::unexpected(last_error(rc));
        }
    }
    return {};
}

// Gives null when HEAD leads to no commit, as in a new repository before its first one. Other
// failures give null as well, so the caller cannot tell them apart.
TreePtr head_commit_tree(git_repository* repo) {
    git_reference* head_raw = nullptr;
    if (git_repository_head(&head_raw, repo) < 0) return nullptr;
    ReferencePtr head(head_raw);
    git_object* commit_raw = nullptr;
    if (git_reference_peel(&commit_raw, head.get(), GIT_OBJECT_COMMIT) < 0) return nullptr;
    ObjectPtr commit(commit_raw);
    git_tree* tree_raw = nullptr;
    // The cast holds because the peel above asked for a commit and nothing else.
    if (git_commit_tree(&tree_raw, reinterpret_cast<git_commit*>(commit.get())) < 0) return nullptr;
    return TreePtr(tree_raw);
}

}  // namespace

std::expected<void, GitError> unstage_paths(git_repository* repo, const fs::HiveRoots& roots,
                                            const std::vector<std::string>& paths) {
    auto workdir = work_folder(repo);
    if (!workdir) return std::unexpected(workdir.error());
    TreePtr head = head_commit_tree(repo);
    auto checked = hive_paths(roots, *workdir, paths);
    if (!checked) return std::unexpected(checked.error());
    // An empty path filter would match every file.
    if (checked->empty()) return {};
    std::vector<std::string> relative;
    relative.reserve(checked->size());
    // The strings are moved out, so `checked` must not be read after this loop.
    for (auto& path : *checked) relative.push_back(std::move(path.relative));

    git_index* index_raw = nullptr;
    if (int rc = git_repository_index(&index_raw, repo); rc < 0) return std::unexpected(last_error(rc));
    IndexPtr index(index_raw);
    if (head) {
        if (auto reset = reset_to_tree(repo, index.get(), head.get(), relative); !reset) return reset;
    } else {
        // Without a tree to return to, being unstaged means not being in the index at all. A path
        // that is not there is no error.
        for (const auto& path : relative) (void)git_index_remove_bypath(index.get(), path.c_str());
    }
    if (int rc = git_index_write(index.get()); rc < 0) return std::unexpected(last_error(rc));
    return {};
}

}  // namespace quellorn::git
