// The open repositories of the run: a least-recently-used cache of at most 8,
// keyed by work folder, so every folder inside one repository shares one open
// handle and one lock.
#pragma once

#include <cstddef>
#include <expected>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "errors/git_error.hpp"
#include "git/handles.hpp"

namespace quellorn::git {

using errors::GitError;

// One opened repository behind its own lock. libgit2 repositories are not safe
// to use from two threads at once, so every body holds the lock for its whole run.
class RepoHandle {
public:
    RepoHandle(RepoPtr repo, std::string workdir) : repo_(std::move(repo)), workdir_(std::move(workdir)) {}

    // Holds the lock for as long as it lives and gives the repository meanwhile.
    class Locked {
    public:
        explicit Locked(RepoHandle& handle) : lock_(handle.mutex_), repo_(handle.repo_.get()) {}
        git_repository* repo() const { return repo_; }

    private:
        std::unique_lock<std::mutex> lock_;
        git_repository* repo_;
    };
    Locked lock() { return Locked(*this); }

    // The work folder without a trailing "/" (canonical, as libgit2 found it).
    const std::string& workdir() const { return workdir_; }

private:
    std::mutex mutex_;
    RepoPtr repo_;
    std::string workdir_;
};

class RepoCache {
public:
    static constexpr std::size_t kCapacity = 8;

    // The empty cache (libgit2 is set up here if nothing did it before).
    RepoCache();
    RepoCache(const RepoCache&) = delete;
    RepoCache& operator=(const RepoCache&) = delete;

    // The handle of the repository found from `path` (a resolved folder) upwards,
    // across file-system boundaries. not_a_repo when there is none, it cannot be
    // opened, or it has no work folder.
    [[nodiscard]] std::expected<std::shared_ptr<RepoHandle>, GitError> open(const std::string& path);

    // The cached work folders, most recently used first.
    std::vector<std::string> keys() const;

private:
    using Entry = std::pair<std::string, std::shared_ptr<RepoHandle>>;

    std::shared_ptr<RepoHandle> lookup(const std::string& key);
    std::shared_ptr<RepoHandle> insert_or_get(std::shared_ptr<RepoHandle> handle);

    mutable std::mutex mutex_;
    std::list<Entry> order_;  // front: most recently used
    std::unordered_map<std::string, std::list<Entry>::iterator> by_key_;
};

// `path` written with single "/" between its names and none at the end, so
// that two spellings of one folder give one key.
std::string normalize_folder(std::string_view path);

}  // namespace quellorn::git
