// Owning handles for the libgit2 objects the commands create: each frees its
// object with the matching libgit2 call when it goes out of scope.
#pragma once

#include <git2.h>

#include <memory>

namespace quellorn::git {

template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const {
        if (p) Free(p);
    }
};

template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Freer<T, Free>>;

using RepoPtr = Owned<git_repository, git_repository_free>;
using IndexPtr = Owned<git_index, git_index_free>;
using TreePtr = Owned<git_tree, git_tree_free>;
using TreeEntryPtr = Owned<git_tree_entry, git_tree_entry_free>;
using CommitPtr = Owned<git_commit, git_commit_free>;
using ObjectPtr = Owned<git_object, git_object_free>;
using ReferencePtr = Owned<git_reference, git_reference_free>;
using RevwalkPtr = Owned<git_revwalk, git_revwalk_free>;
using DiffPtr = Owned<git_diff, git_diff_free>;
using StatusListPtr = Owned<git_status_list, git_status_list_free>;
using BlamePtr = Owned<git_blame, git_blame_free>;
using ConfigPtr = Owned<git_config, git_config_free>;
using SignaturePtr = Owned<git_signature, git_signature_free>;
using BranchIteratorPtr = Owned<git_branch_iterator, git_branch_iterator_free>;
using RemotePtr = Owned<git_remote, git_remote_free>;

// A git_buf that is disposed of when it goes out of scope.
struct Buffer {
    git_buf buf = GIT_BUF_INIT;
    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() { git_buf_dispose(&buf); }
};

// A list of C strings for libgit2's string arrays; the texts stay owned by the caller.
struct StrArray {
    std::unique_ptr<char*[]> items;
    git_strarray array{nullptr, 0};
};

}  // namespace quellorn::git
