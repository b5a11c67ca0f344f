#include "git/discard.hpp"

#include <sys/stat.h>

#include "fs/trash.hpp"
#include "git/git_errors.hpp"
#include "git/hive_paths.hpp"
#include "git/staging.hpp"

namespace quellorn::git {

std::expected<void, GitError> checkout_paths(git_repository* repo, const fs::HiveRoots& roots,
                                             const std::vector<std::string>& paths) {
    if (paths.empty()) return std::unexpected(GitError::invalid_argument("no paths to discard"));
    auto workdir = work_folder(repo);
    if (!workdir) return std::unexpected(workdir.error());
    // Each entry as the sandbox resolved it: a link is trashed itself, never
    // what it points to.
    auto checked = hive_paths(roots, *workdir, paths);
    if (!checked) return std::unexpected(checked.error());

    std::vector<std::string> to_trash;      // entries on disk, resolved
    std::vector<std::string> staged_new;    // in the index only: HEAD has nothing to give back
    std::vector<std::string> to_checkout;
    for (auto& [path, on_disk] : *checked) {
        unsigned int flags = 0;
        const bool known = git_status_file(&flags, repo, path.c_str()) == 0;
        if (known && (flags & GIT_STATUS_INDEX_NEW)) {
            // A checkout of HEAD would delete the file outright, and its only
            // other copy is a blob nothing refers to: it goes to the trash
            // instead and leaves the index, which is where HEAD has it.
            staged_new.push_back(path);
            to_trash.push_back(std::move(on_disk));
        } else if (known && (flags & GIT_STATUS_WT_NEW)) {
            to_trash.push_back(std::move(on_disk));
        } else {
            to_checkout.push_back(path);
        }
    }

    if (!to_checkout.empty()) {
        std::vector<char*> specs;
        for (auto& path : to_checkout) specs.push_back(path.data());
        git_checkout_options opts = GIT_CHECKOUT_OPTIONS_INIT;
        opts.checkout_strategy = GIT_CHECKOUT_FORCE | GIT_CHECKOUT_DISABLE_PATHSPEC_MATCH;
        opts.paths = {specs.data(), specs.size()};
        if (int rc = git_checkout_head(repo, &opts); rc < 0) return std::unexpected(last_error(rc));
    }

    for (const auto& path : to_trash) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) continue;  // already gone
        if (auto moved = fs::move_to_trash(path); !moved) return std::unexpected(GitError::other("trash: " + moved.error()));
    }

    if (!staged_new.empty()) {
        git_index* raw = nullptr;
        if (int rc = git_repository_index(&raw, repo); rc < 0) return std::unexpected(last_error(rc));
        IndexPtr index(raw);
        for (const auto& path : staged_new) (void)git_index_remove_bypath(index.get(), path.c_str());
        if (int rc = git_index_write(index.get()); rc < 0) return std::unexpected(last_error(rc));
    }
    return {};
}

}  // namespace quellorn::git
