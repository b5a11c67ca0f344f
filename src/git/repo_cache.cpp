#include "git/repo_cache.hpp"

#include "fs/path_rules.hpp"
#include "git/libgit2_library.hpp"

namespace quellorn::git {

std::string normalize_folder(std::string_view path) { return fs::join_absolute(fs::split_components(path)); }

RepoCache::RepoCache() { ensure_libgit2(); }

std::expected<std::shared_ptr<RepoHandle>, GitError> RepoCache::open(const std::string& path) {
    git_repository* raw = nullptr;
    // The libgit2 error is not used: any failure means "no repository here".
    if (path.find('\0') != std::string::npos ||
        git_repository_open_ext(&raw, path.c_str(), GIT_REPOSITORY_OPEN_CROSS_FS, nullptr) < 0)
        return std::unexpected(GitError::not_a_repo());
    RepoPtr repo(raw);
    const char* workdir = git_repository_workdir(repo.get());
    if (workdir == nullptr) return std::unexpected(GitError::not_a_repo());
    std::string key = normalize_folder(workdir);

    if (auto cached = lookup(key)) return cached;  // the fresh repository closes here
    return insert_or_get(std::make_shared<RepoHandle>(std::move(repo), std::move(key)));
}

std::shared_ptr<RepoHandle> RepoCache::lookup(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = by_key_.find(key);
    if (it == by_key_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return it->second->second;
}

// Two commands that both missed for one repository race to insert; the later
// one takes the handle already cached, so one repository never has two locks.
std::shared_ptr<RepoHandle> RepoCache::insert_or_get(std::shared_ptr<RepoHandle> handle) {
    std::shared_ptr<RepoHandle> evicted;  // released after the mutex
    std::lock_guard lock(mutex_);
    if (auto it = by_key_.find(handle->workdir()); it != by_key_.end()) {
        order_.splice(order_.begin(), order_, it->second);
        return it->second->second;
    }
    order_.emplace_front(handle->workdir(), handle);
    by_key_.emplace(handle->workdir(), order_.begin());
    if (order_.size() > kCapacity) {
        by_key_.erase(order_.back().first);
        evicted = std::move(order_.back().second);
        order_.pop_back();
    }
    return handle;
}

std::vector<std::string> RepoCache::keys() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [key, handle] : order_) out.push_back(key);
    return out;
}

}  // namespace quellorn::git
