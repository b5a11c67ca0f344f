#include "git/command_frame.hpp"

#include "git/git_errors.hpp"
#include "git/libgit2_library.hpp"

namespace quellorn::git {

std::expected<std::shared_ptr<RepoHandle>, GitError> open_for_command(const fs::HiveRoots& roots, RepoCache& cache,
                                                                      std::string_view root) {
    auto resolved = roots.resolve(root);
    if (!resolved) return std::unexpected(from_sandbox(resolved.error()));
    return cache.open(*resolved);
}

bool repository_found(const std::string& resolved) {
    ensure_libgit2();
    if (resolved.find('\0') != std::string::npos) return false;
    git_repository* raw = nullptr;
    if (git_repository_open_ext(&raw, resolved.c_str(), GIT_REPOSITORY_OPEN_CROSS_FS, nullptr) < 0) return false;
    RepoPtr repo(raw);
    return true;
}

void is_repo(runtime::AsyncRuntime& runtime, const fs::HiveRoots& roots, std::string_view root,
             std::chrono::milliseconds limit, std::move_only_function<void(bool)> done) {
    auto resolved = roots.resolve(root);
    if (!resolved) return done(false);
    runtime::run_blocking_with_deadline<bool>(
        runtime, limit, [path = std::move(*resolved)] { return repository_found(path); },
        [done = std::move(done)](runtime::BlockingOutcome<bool> outcome) mutable {
            const bool* found = std::get_if<0>(&outcome);
            done(found != nullptr && *found);
        });
}

}  // namespace quellorn::git
