/*
 * Checks the paths a caller names before they are used on disk. hive_path makes a path relative to
 * the work folder, then has the hive roots resolve it, and returns both forms; hive_paths does so
 * for a list, and not_beyond_a_link looks for links among the parent folders.
 */
#include "git/hive_paths.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "fs/io_error.hpp"
#include "fs/path_rules.hpp"
#include "git/git_errors.hpp"
#include "git/repo_paths.hpp"

namespace quellorn::git {

std::expected<HivePath, GitError> hive_path(const fs::HiveRoots& roots, const std::string& workdir,
                                            std::string_view path) {
    auto relative = repo_relative_path(path, workdir);
    if (!relative) return std::unexpected(relative.error());
    auto entry = roots.resolve_entry(workdir + "/" + *relative);
    if (!entry) return std::unexpected(from_sandbox(entry.error()));
    return HivePath{std::move(*relative), entry->path()};
}

std::expected<std::vector<HivePath>, GitError> hive_paths(const fs::HiveRoots& roots, const std::string& workdir,
                                                          const std::vector<std::string>& paths) {
    std::vector<HivePath> out;
    out.reserve(paths.size());
    // The first refusal discards the whole list, so a caller that checks before acting changes
    // nothing when one path is bad.
    for (const auto& path : paths) {
        auto checked = hive_path(roots, workdir, path);
        if (!checked) return std::unexpected(checked.error());
        out.push_back(std::move(*checked));
    }
    return out;
}

std::expected<void, GitError> not_beyond_a_link(const std::string& workdir, std::string_view relative) {
    const auto names = fs::split_components(relative);
    std::string at = workdir;
    // The last name is left out: for "a/b/c.txt" only "a" and "a/b" are examined, so the entry
    // itself may be a link. Writing i + 1 avoids the wraparound that size() - 1 would have on an
    // empty list.
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        at += '/';
        at += names[i];
        struct stat st {};
        // lstat describes the link itself; stat would follow it and the test below would never see
        // one.
        if (::lstat(at.c_str(), &st) != 0) {
            // Nothing further down exists yet: libgit2 creates the folders itself.
            if (errno == ENOENT || errno == ENOTDIR) return {};
            return std::unexpected(GitError::other("cannot examine " + std::string(relative) + ": " +
                                                   fs::os_error_text(errno)));
        }
        if (S_ISLNK(st.st_mode))
            return std::unexpected(GitError::invalid_argument("beyond a symbolic link: " + std::string(relative)));
    }
    return {};
}

}  // namespace quellorn::git
