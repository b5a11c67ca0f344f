/*
 * Copies and removes entries recursively, working from open folder descriptors and single names.
 * copy_any looks at the entry's own type and picks the matching way to copy it; copy_folder calls
 * copy_any again for each child, so every level of folders keeps two more descriptors open. New
 * entries are created with calls that fail when the name exists, so copying does not write into an
 * existing entry. The first errno ends the copy and travels up to copy_entry, which calls
 * remove_entry for errors other than EEXIST.
 */
#include "fs/tree_copy.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "util/unique_fd.hpp"

namespace quellorn::fs {
namespace {

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// The names in a folder, read before anything in it changes.
std::expected<std::vector<std::string>, int> names_in(int dir_fd) {
    // Opening "." again gives a separate descriptor with its own reading position. closedir closes
    // that one, and the caller's `dir_fd` stays open.
    int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(errno);
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
    if (!dir) {
        int err = errno;
        ::close(fd);
        return std::unexpected(err);
    }
    std::vector<std::string> names;
    while (true) {
        // readdir returns null both at the end and on an error. Only errno tells them apart, so it
        // is cleared before each call.
        errno = 0;
        struct dirent* d = ::readdir(dir.get());
        if (d == nullptr) {
            if (errno != 0) return std::unexpected(errno);
            break;
        }
        std::string_view name(d->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
    }
    return names;
}

std::expected<void, int> copy_file(int src_dir, const char* src_name, int dst_dir, const char* dst_name,
                                   const struct stat& st) {
    // O_NONBLOCK keeps the open from waiting for a writer if the name has become a pipe since
    // copy_any looked. The fstat below then refuses anything but a regular file.
    util::UniqueFd in(::openat(src_dir, src_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in) return std::unexpected(errno);
    struct stat in_st {};
    if (::fstat(in.get(), &in_st) != 0) return std::unexpected(errno);
    if (!S_ISREG(in_st.st_mode)) return std::unexpected(EINVAL);
    // Mode 0600 keeps the bytes private while they are being copied. The final mode comes from
    // fchmod, which the umask does not trim.
    util::UniqueFd out(::openat(dst_dir, dst_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out) return std::unexpected(errno);
    off_t offset = 0;
    while (true) {
        // One call may send less than asked, and sendfile moves `offset` on by what it sent. The
        // loop therefore runs until 0 marks the end of the file.
        ssize_t n = ::sendfile(out.get(), in.get(), &offset, 1 << 30);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno);
        }
        if (n == 0) break;
    }
    if (::fchmod(out.get(), st.st_mode & 07777) != 0) return std::unexpected(errno);
    // The times are set after the last write, which would change the modification time again.
    // Failing to set them does not fail the copy.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    (void)::futimens(out.get(), times);
    if (::fsync(out.get()) != 0) return std::unexpected(errno);
    if (out.close_checked() != 0) return std::unexpected(errno);
    return {};
}

std::expected<void, int> copy_link(int src_dir, const char* src_name, int dst_dir, const char* dst_name,
                                   const struct stat& st) {
    // readlinkat cuts a long target silently, so only a result shorter than the buffer proves that
    // it is whole. A size of 10 gives 11 bytes: a result of 10 is complete, while 11 means the
    // link has grown and the buffer doubles to 22. A reported size of 0 starts with 256.
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    while (true) {
        ssize_t n = ::readlinkat(src_dir, src_name, target.data(), target.size());
        if (n < 0) return std::unexpected(errno);
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            break;
        }
        target.resize(target.size() * 2);
    }
    // Only the target's text is carried over, so a relative target is resolved from the link's new
    // folder. The link's times are not copied.
    if (::symlinkat(target.c_str(), dst_dir, dst_name) != 0) return std::unexpected(errno);
    return {};
}

// Declared ahead because copy_folder and copy_any call each other.
std::expected<void, int> copy_any(int src_dir, const char* src_name, int dst_dir, const char* dst_name);

std::expected<void, int> copy_folder(int src_dir, const char* src_name, int dst_dir, const char* dst_name,
                                     const struct stat& st) {
    util::UniqueFd src(::openat(src_dir, src_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!src) return std::unexpected(errno);
    if (::mkdirat(dst_dir, dst_name, 0700) != 0) return std::unexpected(errno);
    util::UniqueFd dst(::openat(dst_dir, dst_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dst) return std::unexpected(errno);
    auto names = names_in(src.get());
    if (!names) return std::unexpected(names.error());
    for (const auto& name : *names) {
        if (auto copied = copy_any(src.get(), name.c_str(), dst.get(), name.c_str()); !copied) return copied;
    }
    // The mode last, so that a read-only folder can still be filled.
    if (::fchmod(dst.get(), st.st_mode & 07777) != 0) return std::unexpected(errno);
    // Each entry created in the folder changes its modification time, so the times can only be set
    // once all children are there.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    (void)::futimens(dst.get(), times);
    // EINVAL says that this descriptor cannot be synced, which some file systems answer for
    // folders; the copy still counts as done.
    if (::fsync(dst.get()) != 0 && errno != EINVAL) return std::unexpected(errno);
    return {};
}

std::expected<void, int> copy_any(int src_dir, const char* src_name, int dst_dir, const char* dst_name) {
    struct stat st {};
    if (::fstatat(src_dir, src_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::unexpected(errno);
    if (S_ISLNK(st.st_mode)) return copy_link(src_dir, src_name, dst_dir, dst_name, st);
    if (S_ISDIR(st.st_mode)) return copy_folder(src_dir, src_name, dst_dir, dst_name, st);
    if (S_ISREG(st.st_mode)) return copy_file(src_dir, src_name, dst_dir, dst_name, st);
    if (S_ISFIFO(st.st_mode)) {
        // A pipe is made anew, never opened: its contents are not part of the entry, and an open
        // could block.
        if (::mkfifoat(dst_dir, dst_name, st.st_mode & 07777) != 0) return std::unexpected(errno);
        return {};
    }
    // Sockets and devices cannot be carried to another file system.
    return std::unexpected(EOPNOTSUPP);
}

}  // namespace

// The caller gets the errno of the copying; the result of the removal is dropped.
std::expected<void, int> copy_entry(int src_dir, const char* src_name, int dst_dir, const char* dst_name) {
    auto copied = copy_any(src_dir, src_name, dst_dir, dst_name);
    // EEXIST can only mean that `dst_name` was someone else's: leave it be.
    if (!copied && copied.error() != EEXIST) (void)remove_entry(dst_dir, dst_name);
    return copied;
}

// Works from the leaves upwards, since a folder can only be removed once it is empty. The first
// failure stops it, and what is gone by then stays gone.
std::expected<void, int> remove_entry(int dir, const char* name) {
    struct stat st {};
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return std::unexpected(errno);
    if (!S_ISDIR(st.st_mode)) {
        if (::unlinkat(dir, name, 0) != 0) return std::unexpected(errno);
        return {};
    }
    // If the folder is swapped for a link after the fstatat, O_NOFOLLOW makes this fail instead of
    // emptying the link's target.
    util::UniqueFd folder(::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) return std::unexpected(errno);
    auto names = names_in(folder.get());
    if (!names) return std::unexpected(names.error());
    for (const auto& child : *names) {
        if (auto removed = remove_entry(folder.get(), child.c_str()); !removed) return removed;
    }
    // An entry created in the folder after its names were read makes this fail, and the folder
    // stays.
    if (::unlinkat(dir, name, AT_REMOVEDIR) != 0) return std::unexpected(errno);
    return {};
}

}  // namespace quellorn::fs
