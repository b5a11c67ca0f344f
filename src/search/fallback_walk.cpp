#include "search/fallback_walk.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <vector>

#include "fs/tree_walker.hpp"
#include "util/utf8.hpp"

namespace quellorn::search {
namespace {

// Links followed inside links inside links: beyond this the walk goes no deeper.
constexpr std::size_t kMaxFollowedLinks = 32;

// Where the descriptor `fd` leads now, as the kernel names it.
std::string real_path_of(int fd) {
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(proc.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return {};
    target.resize(static_cast<std::size_t>(n));
    return target;
}

bool is_within(std::string_view path, std::string_view folder) {
    if (folder == "/") return path.starts_with('/');
    return path == folder || (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

std::string join(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.ends_with('/')) path += '/';
    path.append(name);
    return path;
}

std::string relative_text(std::string_view root, std::string_view path) {
    std::string_view rest;
    if (path == root) {
        rest = {};
    } else if (is_within(path, root)) {
        rest = path.substr(root == "/" ? 1 : root.size() + 1);
    } else {
        rest = path;
    }
    return util::utf8_lossy(rest);
}

class SearchWalk {
public:
    SearchWalk(const SearchTree& tree, const WalkChoices& choices, const std::function<bool(const SearchFile&)>& visit)
        : tree_(tree), choices_(choices), visit_(visit) {
        options_.skip_hidden = !choices.hidden;
        options_.gitignore_needs_repository = true;
    }

    void run() {
        struct stat st {};
        if (::fstat(tree_.root.get(), &st) != 0) return;
        if (S_ISREG(st.st_mode)) {
            // A single file as the root: it is its own only entry.
            SearchFile file{relative_text(tree_.root_path, tree_.root_path), -1, {}, tree_.root.get()};
            (void)visit_(file);
            return;
        }
        if (!S_ISDIR(st.st_mode)) return;
        walk(tree_.root.get(), tree_.root_path);
    }

private:
    // Walks the folder `fd`, known to the search as `path`; false once the visit asked to stop.
    bool walk(int fd, const std::string& path) {
        fs::walk_tree(fd, path, options_, [&](const fs::WalkEntry& entry) {
            if (S_ISREG(entry.status.st_mode)) {
                const std::string full = join(entry.folder_path, entry.name);
                SearchFile file{relative_text(tree_.root_path, full), entry.folder_fd, std::string(entry.name), -1};
                keep_going_ = visit_(file);
            } else if (S_ISLNK(entry.status.st_mode) && choices_.follow_links) {
                follow(entry);
            }
            return keep_going_;
        });
        return keep_going_;
    }

    void follow(const fs::WalkEntry& entry) {
        if (followed_.size() >= kMaxFollowedLinks) return;
        const std::string name(entry.name);
        util::UniqueFd target(::openat(entry.folder_fd, name.c_str(), O_PATH | O_CLOEXEC));
        if (!target) return;  // a broken link
        const std::string real = real_path_of(target.get());
        if (real.empty() || !is_within(real, tree_.hive_root)) return;
        struct stat st {};
        if (::fstat(target.get(), &st) != 0) return;
        const std::string path = join(entry.folder_path, entry.name);
        if (S_ISREG(st.st_mode)) {
            SearchFile file{relative_text(tree_.root_path, path), -1, {}, target.get()};
            keep_going_ = visit_(file);
            return;
        }
        if (!S_ISDIR(st.st_mode) || leads_back(real, entry.folder_fd)) return;
        util::UniqueFd folder(::openat(target.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!folder) return;
        followed_.push_back(real);
        walk(folder.get(), path);
        followed_.pop_back();
    }

    // True when the folder `real` holds the place the walk is in: following it
    // would walk the same folders again, without end.
    bool leads_back(const std::string& real, int here_fd) const {
        if (is_within(real_path_of(here_fd), real)) return true;
        for (const auto& folder : followed_)
            if (is_within(folder, real)) return true;
        return false;
    }

    const SearchTree& tree_;
    const WalkChoices& choices_;
    const std::function<bool(const SearchFile&)>& visit_;
    fs::WalkOptions options_;
    std::vector<std::string> followed_;  // the real paths of the linked folders being walked
    bool keep_going_ = true;
};

}  // namespace

util::UniqueFd SearchFile::open() const {
    // O_NONBLOCK: a fifo swapped in after the walk saw a file must not hold the search.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    util::UniqueFd fd;
    if (target_fd >= 0) {
        const std::string proc = "/proc/self/fd/" + std::to_string(target_fd);
        fd = util::UniqueFd(::open(proc.c_str(), flags));
    } else {
        fd = util::UniqueFd(::openat(folder_fd, name.c_str(), flags | O_NOFOLLOW));
    }
    if (!fd) return {};
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return fd;  // O_NONBLOCK stays: reads of a regular file never wait on it
}

void walk_search_files(const SearchTree& tree, const WalkChoices& choices,
                       const std::function<bool(const SearchFile&)>& visit) {
    SearchWalk(tree, choices, visit).run();
}

}  // namespace quellorn::search
