#include "git/blame.hpp"

#include "git/commit_records.hpp"
#include "git/git_errors.hpp"
#include "git/repo_paths.hpp"

namespace quellorn::git {

std::expected<std::string, GitError> blame_path(const fs::HiveRoots& roots, RepoHandle& handle, std::string_view file) {
    std::string workdir;
    {
        auto locked = handle.lock();
        const char* dir = git_repository_workdir(locked.repo());
        if (dir == nullptr) return std::unexpected(GitError::not_a_repo());
        workdir = normalize_folder(dir);
    }
    auto resolved = roots.resolve(file);
    if (!resolved) return std::unexpected(from_sandbox(resolved.error()));
    auto relative = relative_below(workdir, *resolved);
    if (!relative) return std::unexpected(GitError::path_escape());
    return *relative;
}

std::expected<GitBlameLine, GitError> blame_line(git_repository* repo, const std::string& relative_path,
                                                 std::uint32_t line) {
    if (line == 0) return std::unexpected(GitError::invalid_argument("line is 1-based"));
    git_blame* blame_raw = nullptr;
    if (int rc = git_blame_file(&blame_raw, repo, relative_path.c_str(), nullptr); rc < 0)
        return std::unexpected(last_error(rc));
    BlamePtr blame(blame_raw);
    const git_blame_hunk* hunk = git_blame_get_hunk_byline(blame.get(), line);
    if (hunk == nullptr) return std::unexpected(GitError::other("line out of range"));
    git_commit* commit_raw = nullptr;
    if (int rc = git_commit_lookup(&commit_raw, repo, &hunk->final_commit_id); rc < 0)
        return std::unexpected(last_error(rc));
    CommitPtr commit(commit_raw);
    GitBlameLine out;
    out.oid = oid_text(git_commit_id(commit.get()));
    out.short_oid = short_oid(out.oid);
    out.author = author_of(commit.get());
    out.summary = summary_of(commit.get());
    return out;
}

}  // namespace quellorn::git
