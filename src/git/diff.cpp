/*
 * Builds a GitDiff in two stages. diff_between sets the options and asks diff_commits or
 * diff_sides for a libgit2 diff, then git_diff_foreach walks it and calls on_file, on_hunk and
 * on_line. These callbacks share the GitDiff passed as payload and rely on libgit2's order, a file
 * before its hunks and a hunk before its lines, so the last element is the one to extend.
 */
#include "git/diff.hpp"

#include "git/git_errors.hpp"
#include "git/git_text.hpp"

namespace quellorn::git {
namespace {

GitStatusKind kind_of(git_delta_t status) {
    switch (status) {
        case GIT_DELTA_ADDED:
        case GIT_DELTA_COPIED: return GitStatusKind::Added;
        case GIT_DELTA_DELETED: return GitStatusKind::Deleted;
        case GIT_DELTA_RENAMED: return GitStatusKind::Renamed;
        case GIT_DELTA_TYPECHANGE: return GitStatusKind::Typechange;
        case GIT_DELTA_UNTRACKED: return GitStatusKind::Untracked;
        case GIT_DELTA_CONFLICTED: return GitStatusKind::Conflicted;
        default: return GitStatusKind::Modified;  // modified, unmodified, ignored, unreadable
    }
}

std::optional<std::string> side_path(const char* path) {
    if (path == nullptr) return std::nullopt;
    return lossy_text(path);
}

// A nonzero return from this or the other callbacks would make git_diff_foreach stop and report a
// failure, hence the constant 0.
int on_file(const git_diff_delta* delta, float, void* payload) {
    auto& files = static_cast<GitDiff*>(payload)->files;
    files.push_back({side_path(delta->old_file.path), side_path(delta->new_file.path), kind_of(delta->status),
                     (delta->flags & GIT_DIFF_FLAG_BINARY) != 0, {}});
    return 0;
}

int on_hunk(const git_diff_delta*, const git_diff_hunk* hunk, void* payload) {
    auto& files = static_cast<GitDiff*>(payload)->files;
    if (files.empty()) return 0;
    // The four numbers are those of the hunk header: "@@ -3,7 +3,8 @@" gives 3 and 7 for the old
    // side, 3 and 8 for the new one.
    files.back().hunks.push_back({static_cast<std::uint32_t>(hunk->old_start),
                                  static_cast<std::uint32_t>(hunk->old_lines),
                                  static_cast<std::uint32_t>(hunk->new_start),
                                  static_cast<std::uint32_t>(hunk->new_lines),
                                  lossy_text(std::string_view(hunk->header, hunk->header_len)),
                                  {}});
    return 0;
}

// The end-of-file markers ('=', '>', '<') come out as ctx lines whose content
// is libgit2's "\n\\ No newline at end of file\n"; the page recognises them.
int on_line(const git_diff_delta*, const git_diff_hunk*, const git_diff_line* line, void* payload) {
    auto& files = static_cast<GitDiff*>(payload)->files;
    if (files.empty() || files.back().hunks.empty()) return 0;
    const GitDiffLineKind kind = line->origin == GIT_DIFF_LINE_ADDITION   ? GitDiffLineKind::Add
                                 : line->origin == GIT_DIFF_LINE_DELETION ? GitDiffLineKind::Del
                                                                          : GitDiffLineKind::Ctx;
    // The content has no NUL at its end, so its length must be passed along.
    files.back().hunks.back().lines.push_back({kind, lossy_text(std::string_view(line->content, line->content_len))});
    return 0;
}

// HEAD's tree, or none (the empty tree) when HEAD cannot be read or peeled.
TreePtr head_tree(git_repository* repo) {
    // A repository without a first commit ends here too: git_repository_head fails, the caller
    // passes a null tree, and staged files appear as added.
    git_reference* head_raw = nullptr;
    if (git_repository_head(&head_raw, repo) < 0) return nullptr;
    ReferencePtr head(head_raw);
    git_object* tree_raw = nullptr;
    if (git_reference_peel(&tree_raw, head.get(), GIT_OBJECT_TREE) < 0) return nullptr;
    // The peel asked for a tree, so the object is one and the cast holds; the handle now owns it.
    return TreePtr(reinterpret_cast<git_tree*>(tree_raw));
}

// The tree is an object of its own and stays valid after the commit handle has freed the commit.
// On failure last_error runs before the handles are destroyed, so it reads the message of the call
// that failed.
std::expected<TreePtr, GitError> commit_tree(git_repository* repo, const git_oid& oid) {
    git_commit* commit_raw = nullptr;
    if (int rc = git_commit_lookup(&commit_raw, repo, &oid); rc < 0) return std::unexpected(last_error(rc));
    CommitPtr commit(commit_raw);
    git_tree* tree_raw = nullptr;
    if (int rc = git_commit_tree(&tree_raw, commit.get()); rc < 0) return std::unexpected(last_error(rc));
    return TreePtr(tree_raw);
}

std::optional<git_oid> parse_oid(const std::string& text) {
    git_oid oid;
    if (git_oid_fromstrn(&oid, text.data(), text.size()) < 0) return std::nullopt;
    return oid;
}

std::expected<DiffPtr, GitError> diff_commits(git_repository* repo, const DiffOpts& opts,
                                              const git_diff_options& options) {
    if (!opts.commit_a) return std::unexpected(GitError::invalid_argument("commit_a required"));
    if (!opts.commit_b) return std::unexpected(GitError::invalid_argument("commit_b required"));
    auto a = parse_oid(*opts.commit_a);
    if (!a) return std::unexpected(GitError::invalid_argument("bad commit_a"));
    auto b = parse_oid(*opts.commit_b);
    if (!b) return std::unexpected(GitError::invalid_argument("bad commit_b"));
    // Commit a is the old side and b the new one: a line found only in b comes out as Add.
    auto old_tree = commit_tree(repo, *a);
    if (!old_tree) return std::unexpected(old_tree.error());
    auto new_tree = commit_tree(repo, *b);
    if (!new_tree) return std::unexpected(new_tree.error());
    git_diff* raw = nullptr;
    if (int rc = git_diff_tree_to_tree(&raw, repo, old_tree->get(), new_tree->get(), &options); rc < 0)
        return std::unexpected(last_error(rc));
    return DiffPtr(raw);
}

// None for equal sides: the answer is then empty without asking libgit2.
std::expected<DiffPtr, GitError> diff_sides(git_repository* repo, DiffSide from, DiffSide to,
                                            const git_diff_options& options) {
    using enum DiffSide;
    // Tested before the refusal below, so workdir against workdir is an empty answer and not an
    // error.
    if (from == to) return DiffPtr();
    if (from == Workdir) return std::unexpected(GitError::invalid_argument("from=workdir is not supported; swap from/to"));
    git_diff* raw = nullptr;
    int rc = 0;
    if (to == Workdir && from == Index) {
        // With a null index libgit2 uses the repository's own.
        rc = git_diff_index_to_workdir(&raw, repo, nullptr, &options);
    } else if (to == Workdir) {
        TreePtr tree = head_tree(repo);
        rc = git_diff_tree_to_workdir_with_index(&raw, repo, tree.get(), &options);
    } else {  // head and index, in either order
        TreePtr tree = head_tree(repo);
        rc = git_diff_tree_to_index(&raw, repo, tree.get(), nullptr, &options);
    }
    if (rc < 0) return std::unexpected(last_error(rc));
    return DiffPtr(raw);
}

}  // namespace

std::expected<GitDiff, GitError> diff_between(git_repository* repo, const DiffOpts& opts) {
    git_diff_options options = GIT_DIFF_OPTIONS_INIT;
    options.context_lines = 3;
    // Two changes share a hunk when at most 3 + 3 + 1 = 7 unchanged lines lie between them; with 8
    // they become two hunks.
    options.interhunk_lines = 1;
    // The options keep the address of this pointer, which itself points into opts.file, so both
    // must live until the diff has been made.
    char* spec = nullptr;
    if (opts.file) {
        if (opts.file->find('\0') != std::string::npos)
            return std::unexpected(GitError::invalid_argument("file contains a NUL character"));
        spec = const_cast<char*>(opts.file->c_str());
        options.pathspec = {&spec, 1};
    }
    // One commit id is enough to choose the commit comparison, so a missing partner is reported
    // instead of the sides being compared silently.
    auto diff = opts.commit_a || opts.commit_b ? diff_commits(repo, opts, options)
                                               : diff_sides(repo, opts.from, opts.to, options);
    if (!diff) return std::unexpected(diff.error());
    GitDiff out;
    // A null handle is how diff_sides reports equal sides; it must not reach git_diff_foreach.
    if (!*diff) return out;
    if (int rc = git_diff_foreach(diff->get(), on_file, nullptr, on_hunk, on_line, &out); rc < 0)
        return std::unexpected(last_error(rc));
    return out;
}

}  // namespace quellorn::git
