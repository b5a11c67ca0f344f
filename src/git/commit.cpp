#include "git/commit.hpp"

#include "git/commit_records.hpp"
#include "git/git_errors.hpp"
#include "git/git_text.hpp"

namespace quellorn::git {
namespace {

CommitPtr head_commit(git_repository* repo) {
    git_reference* head_raw = nullptr;
    if (git_repository_head(&head_raw, repo) < 0) return nullptr;
    ReferencePtr head(head_raw);
    git_object* commit_raw = nullptr;
    if (git_reference_peel(&commit_raw, head.get(), GIT_OBJECT_COMMIT) < 0) return nullptr;
    return CommitPtr(reinterpret_cast<git_commit*>(commit_raw));
}

}  // namespace

std::expected<std::string, GitError> commit_index(git_repository* repo, std::string_view message, bool signoff) {
    // libgit2 takes the message as a C string: a NUL would commit a shorter one.
    if (message.find('\0') != std::string_view::npos)
        return std::unexpected(GitError::invalid_argument("message contains a NUL character"));
    git_signature* sig_raw = nullptr;
    if (git_signature_default(&sig_raw, repo) < 0) return std::unexpected(GitError::no_signature());
    SignaturePtr sig(sig_raw);

    git_index* index_raw = nullptr;
    if (int rc = git_repository_index(&index_raw, repo); rc < 0) return std::unexpected(last_error(rc));
    IndexPtr index(index_raw);
    git_oid tree_id;
    if (int rc = git_index_write_tree(&tree_id, index.get()); rc < 0) return std::unexpected(last_error(rc));
    git_tree* tree_raw = nullptr;
    if (int rc = git_tree_lookup(&tree_raw, repo, &tree_id); rc < 0) return std::unexpected(last_error(rc));
    TreePtr tree(tree_raw);

    CommitPtr parent = head_commit(repo);
    std::string text(message);
    if (signoff) text += "\n\nSigned-off-by: " + utf8_or_empty(sig->name) + " <" + utf8_or_empty(sig->email) + ">\n";

    const git_commit* parents[] = {parent.get()};
    git_oid id;
    if (int rc = git_commit_create(&id, repo, "HEAD", sig.get(), sig.get(), nullptr, text.c_str(), tree.get(),
                                   parent ? 1 : 0, parents);
        rc < 0)
        return std::unexpected(last_error(rc));
    return oid_text(&id);
}

std::expected<void, GitError> reset_soft_to_parent(git_repository* repo) {
    git_reference* head_raw = nullptr;
    if (int rc = git_repository_head(&head_raw, repo); rc < 0) return std::unexpected(last_error(rc));
    ReferencePtr head(head_raw);
    git_object* commit_raw = nullptr;
    if (int rc = git_reference_peel(&commit_raw, head.get(), GIT_OBJECT_COMMIT); rc < 0)
        return std::unexpected(last_error(rc));
    CommitPtr commit(reinterpret_cast<git_commit*>(commit_raw));
    if (git_commit_parentcount(commit.get()) == 0)
        return std::unexpected(GitError::invalid_argument("HEAD has no parent to reset to"));
    git_commit* parent_raw = nullptr;
    if (int rc = git_commit_parent(&parent_raw, commit.get(), 0); rc < 0) return std::unexpected(last_error(rc));
    CommitPtr parent(parent_raw);
    if (int rc = git_reset(repo, reinterpret_cast<git_object*>(parent.get()), GIT_RESET_SOFT, nullptr); rc < 0)
        return std::unexpected(last_error(rc));
    return {};
}

}  // namespace quellorn::git
