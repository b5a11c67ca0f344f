#include "fs/beneath.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace quellorn::fs {
namespace {

// openat2 answers EAGAIN when a rename anywhere on the system raced with its
// lookup; on a busy machine that can go on, and the walk below is as safe.
constexpr int kAttempts = 8;

std::expected<util::UniqueFd, int> open_last(int dir_fd, const std::string& name, int flags) {
    if (flags & O_PATH) {
        // O_PATH with O_NOFOLLOW opens a link itself instead of refusing it.
        util::UniqueFd fd(::openat(dir_fd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
        if (!fd) return std::unexpected(errno);
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) return std::unexpected(errno);
        if (S_ISLNK(st.st_mode)) return std::unexpected(ELOOP);
        return fd;
    }
    util::UniqueFd fd(::openat(dir_fd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return std::unexpected(errno);
    return fd;
}

// The errno of opening `name` in `dir` as a folder with O_PATH | O_NOFOLLOW:
// such an open takes a link itself and then finds it no folder (ENOTDIR),
// which is told apart here as ELOOP.
int folder_open_error(int dir, const std::string& name, int err) {
    struct stat st {};
    if (err == ENOTDIR && ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) return ELOOP;
    return err;
}

}  // namespace

std::expected<util::UniqueFd, int> open_beneath_by_walk(int dir_fd, std::string_view relative, int flags) {
    if (relative.find('\0') != std::string_view::npos) return std::unexpected(EINVAL);
    std::vector<std::string> names;
    for (std::size_t i = 0; i <= relative.size();) {
        std::size_t end = relative.find('/', i);
        if (end == std::string_view::npos) end = relative.size();
        std::string_view name = relative.substr(i, end - i);
        if (name == "..") return std::unexpected(EXDEV);
        if (!name.empty() && name != ".") names.emplace_back(name);
        i = end + 1;
    }
    if (names.empty()) return open_last(dir_fd, ".", flags);

    util::UniqueFd current;
    int at = dir_fd;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        util::UniqueFd next(::openat(at, names[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) return std::unexpected(folder_open_error(at, names[i], errno));
        current = std::move(next);
        at = current.get();
    }
    return open_last(at, names.back(), flags);
}

std::expected<util::UniqueFd, int> open_beneath(int dir_fd, std::string_view relative, int flags) {
    const std::string path = relative.empty() ? std::string(".") : std::string(relative);
    if (path.find('\0') != std::string::npos) return std::unexpected(EINVAL);
    struct open_how how {};
    // No links at all covers the last name too; O_NOFOLLOW would only turn a
    // link there into an O_PATH descriptor of the link.
    how.flags = static_cast<std::uint64_t>((flags & ~O_NOFOLLOW) | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        long fd = ::syscall(SYS_openat2, dir_fd, path.c_str(), &how, sizeof how);
        if (fd >= 0) return util::UniqueFd(static_cast<int>(fd));
        if (errno == ENOSYS) return open_beneath_by_walk(dir_fd, relative, flags);
        if (errno != EAGAIN && errno != EINTR) return std::unexpected(errno);
    }
    return open_beneath_by_walk(dir_fd, relative, flags);
}

std::expected<util::UniqueFd, int> make_folders_beneath(int dir_fd, std::string_view relative, mode_t mode) {
    if (relative.find('\0') != std::string_view::npos) return std::unexpected(EINVAL);
    util::UniqueFd current(::openat(dir_fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!current) return std::unexpected(errno);
    for (std::size_t i = 0; i <= relative.size();) {
        std::size_t end = relative.find('/', i);
        if (end == std::string_view::npos) end = relative.size();
        const std::string name(relative.substr(i, end - i));
        i = end + 1;
        if (name.empty() || name == ".") continue;
        if (name == "..") return std::unexpected(EXDEV);
        int next = ::openat(current.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            if (::mkdirat(current.get(), name.c_str(), mode) != 0 && errno != EEXIST) return std::unexpected(errno);
            next = ::openat(current.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) return std::unexpected(folder_open_error(current.get(), name, errno));
        current = util::UniqueFd(next);
    }
    return current;
}

std::expected<util::UniqueFd, int> open_without_links(std::string_view absolute, int flags) {
    if (absolute.empty() || absolute.front() != '/') return std::unexpected(EINVAL);
    util::UniqueFd top(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!top) return std::unexpected(errno);
    return open_beneath(top.get(), absolute.substr(1), flags);
}

}  // namespace quellorn::fs
