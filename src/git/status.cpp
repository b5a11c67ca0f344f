/*
 * Reads a repository through libgit2 and turns its raw lists into plain records. The status walk
 * tests each entry's flag bits and makes a record for each side that changed, taking the paths
 * from that side's delta, so one file can be both staged and changed. The branch walk looks up the
 * current branch first, to mark the local branch of that name. Raw pointers go into owning handles
 * right after the call that fills them succeeds, so early returns release them. Lists are sorted
 * last, just before they are returned.
 */
#include "git/status.hpp"

#include <algorithm>

#include "git/git_errors.hpp"
#include "git/git_text.hpp"

namespace quellorn::git {
namespace {

// libgit2's own path of an entry: the old side of HEAD-to-index, else of
// index-to-workdir; the empty text when it is not valid UTF-8.
std::string entry_path(const git_status_entry& e) {
    // The first side that has a path decides: a HEAD-to-index path that is not valid UTF-8 gives
    // the empty text at once, without trying the other side.
    if (e.head_to_index && e.head_to_index->old_file.path) return utf8_or_empty(e.head_to_index->old_file.path);
    if (e.index_to_workdir && e.index_to_workdir->old_file.path) return utf8_or_empty(e.index_to_workdir->old_file.path);
    return {};
}

// The path is that of the new side, so a rename is listed under its new name and keeps the former
// one in old_path. A null `side` falls back to entry_path.
GitStatusEntry entry_from_side(const git_status_entry& e, const git_diff_delta* side, GitStatusKind kind) {
    GitStatusEntry out;
    out.status = kind;
    out.path = side && side->new_file.path ? lossy_text(side->new_file.path) : entry_path(e);
    if (kind == GitStatusKind::Renamed && side && side->old_file.path) out.old_path = lossy_text(side->old_file.path);
    return out;
}

// Several index bits can be set at once and the first match wins: an entry both modified and
// renamed counts as Modified, and so gets no old_path.
std::optional<GitStatusKind> staged_kind(unsigned int s) {
    if (s & GIT_STATUS_INDEX_NEW) return GitStatusKind::Added;
    if (s & GIT_STATUS_INDEX_MODIFIED) return GitStatusKind::Modified;
    if (s & GIT_STATUS_INDEX_DELETED) return GitStatusKind::Deleted;
    if (s & GIT_STATUS_INDEX_RENAMED) return GitStatusKind::Renamed;
    if (s & GIT_STATUS_INDEX_TYPECHANGE) return GitStatusKind::Typechange;
    return std::nullopt;
}

// WT_NEW is not tested here because collect_status takes it first, as untracked. Bits without a
// case give none, and the entry is then left out of the changes.
std::optional<GitStatusKind> changed_kind(unsigned int s) {
    if (s & GIT_STATUS_WT_MODIFIED) return GitStatusKind::Modified;
    if (s & GIT_STATUS_WT_DELETED) return GitStatusKind::Deleted;
    if (s & GIT_STATUS_WT_RENAMED) return GitStatusKind::Renamed;
    if (s & GIT_STATUS_WT_TYPECHANGE) return GitStatusKind::Typechange;
    return std::nullopt;
}

template <class T, class Key>
void sort_by_bytes(std::vector<T>& items, Key key) {
    // std::string compares as unsigned bytes, so "B" sorts before "a" whatever the locale. Equal
    // keys keep the order libgit2 gave them.
    std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) { return key(a) < key(b); });
}

}  // namespace

std::expected<GitStatus, GitError> collect_status(git_repository* repo) {
    git_status_options opts = GIT_STATUS_OPTIONS_INIT;
    // Never UPDATE_INDEX: a status that rewrote the index would itself be a change on disk.
    opts.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS |
                 GIT_STATUS_OPT_RENAMES_HEAD_TO_INDEX | GIT_STATUS_OPT_RENAMES_INDEX_TO_WORKDIR;
    git_status_list* raw = nullptr;
    if (int rc = git_status_list_new(&raw, repo, &opts); rc < 0) return std::unexpected(last_error(rc));
    StatusListPtr list(raw);

    GitStatus status;
    const std::size_t count = git_status_list_entrycount(list.get());
    for (std::size_t i = 0; i < count; ++i) {
        // The entry belongs to the list and dies with it, which is why its paths are copied into
        // the records.
        const git_status_entry* e = git_status_byindex(list.get(), i);
        if (e == nullptr) continue;
        const unsigned int s = e->status;
        // Tested before the other bits, and the `continue` keeps a conflicted file out of the
        // other two lists.
        if (s & GIT_STATUS_CONFLICTED) {
            auto entry = entry_from_side(*e, e->index_to_workdir, GitStatusKind::Conflicted);
            status.changes.push_back(std::move(entry));
            continue;
        }
        // Not exclusive with the test below: a file staged as new and then edited has INDEX_NEW
        // and WT_MODIFIED, and gives Added in staged and Modified in changes.
        if (auto kind = staged_kind(s)) status.staged.push_back(entry_from_side(*e, e->head_to_index, *kind));
        if (s & GIT_STATUS_WT_NEW) {
            status.untracked.push_back({entry_path(*e), GitStatusKind::Untracked, std::nullopt});
        } else if (auto kind = changed_kind(s)) {
            status.changes.push_back(entry_from_side(*e, e->index_to_workdir, *kind));
        }
    }
    // The explicit reference return type matters: a plain `auto` result would copy the path on
    // each comparison.
    auto by_path = [](const GitStatusEntry& entry) -> const std::string& { return entry.path; };
    sort_by_bytes(status.changes, by_path);
    sort_by_bytes(status.staged, by_path);
    sort_by_bytes(status.untracked, by_path);
    return status;
}

std::optional<std::string> current_branch(git_repository* repo) {
    git_reference* raw = nullptr;
    if (git_repository_head(&raw, repo) < 0) return std::nullopt;
    ReferencePtr head(raw);
    // A detached HEAD comes back as a reference outside refs/heads/, so this test turns it into
    // none.
    if (!git_reference_is_branch(head.get())) return std::nullopt;
    std::string name = utf8_or_empty(git_reference_shorthand(head.get()));
    if (name.empty()) return std::nullopt;
    return name;
}

std::expected<GitBranches, GitError> list_branches(git_repository* repo) {
    const auto current = current_branch(repo);
    git_branch_iterator* raw = nullptr;
    if (int rc = git_branch_iterator_new(&raw, repo, GIT_BRANCH_ALL); rc < 0) return std::unexpected(last_error(rc));
    BranchIteratorPtr it(raw);

    GitBranches out;
    while (true) {
        git_reference* ref_raw = nullptr;
        git_branch_t type{};
        int rc = git_branch_next(&ref_raw, &type, it.get());
        // GIT_ITEROVER is itself negative, so it must be tested before `rc < 0`, or the normal end
        // would be reported as an error.
        if (rc == GIT_ITEROVER) break;
        if (rc < 0) return std::unexpected(last_error(rc));
        ReferencePtr ref(ref_raw);
        const char* name_raw = nullptr;
        // A branch whose name cannot be read, or is not valid UTF-8, is skipped rather than
        // failing the whole listing.
        if (git_branch_name(&name_raw, ref.get()) < 0) continue;
        std::string name = utf8_or_empty(name_raw);
        if (name.empty()) continue;
        if (type == GIT_BRANCH_REMOTE) {
            out.remote.push_back({std::move(name), false, std::nullopt});
            continue;
        }
        std::optional<std::string> upstream;
        git_reference* up_raw = nullptr;
        // Any failure here, such as a branch with no upstream configured, just leaves the upstream
        // empty.
        if (git_branch_upstream(&up_raw, ref.get()) == 0) {
            ReferencePtr up(up_raw);
            const char* up_name = nullptr;
            if (git_branch_name(&up_name, up.get()) == 0) {
                std::string text = utf8_or_empty(up_name);
                if (!text.empty()) upstream = std::move(text);
            }
        }
        // Worked out before the push below, which moves `name` away. Without a current branch no
        // entry is marked.
        const bool is_head = current && *current == name;
        out.local.push_back({std::move(name), is_head, std::move(upstream)});
    }
    auto by_name = [](const GitBranch& b) -> const std::string& { return b.name; };
    sort_by_bytes(out.local, by_name);
    sort_by_bytes(out.remote, by_name);
    return out;
}

}  // namespace quellorn::git
