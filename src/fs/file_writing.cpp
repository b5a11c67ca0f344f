/*
 * Stores a byte string under a new name through a temporary file in the same folder: it is created
 * exclusively, given its mode, filled, synced and closed, and then renamed. That order keeps the
 * name from appearing before the bytes are on disk. A failure after the creation removes the
 * temporary file and passes the errno on.
 */
#include "fs/file_writing.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fs/temp_names.hpp"
#include "util/unique_fd.hpp"

namespace quellorn::fs {
namespace {

constexpr int kTempNameAttempts = 16;

}  // namespace

std::expected<void, int> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno);
        }
        if (n == 0) return std::unexpected(0);
        // A write may take fewer bytes than offered, so the loop offers what is left.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::expected<bool, int> write_new_file_at(int dir_fd, const std::string& name, std::string_view bytes, mode_t mode) {
    struct stat st {};
    // This only saves work when the name is taken; RENAME_NOREPLACE below decides it for a name
    // that appears later.
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return false;
    std::string temp;
    util::UniqueFd file;
    for (int attempt = 0; attempt < kTempNameAttempts && !file; ++attempt) {
        temp = temp_name_for(name);
        file = util::UniqueFd(::openat(dir_fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file && errno != EEXIST) return std::unexpected(errno);
    }
    if (!file) return std::unexpected(EEXIST);
    auto fail = [&](int err) -> std::expected<bool, int> {
        file.reset();
        ::unlinkat(dir_fd, temp.c_str(), 0);
        return std::unexpected(err);
    };
    // The umask cuts the mode given to openat, but not this one.
    if (::fchmod(file.get(), mode) != 0) return fail(errno);
    if (auto written = write_all(file.get(), bytes); !written) return fail(written.error());
    if (::fsync(file.get()) != 0) return fail(errno);
    if (file.close_checked() != 0) return fail(errno);
    if (::renameat2(dir_fd, temp.c_str(), dir_fd, name.c_str(), RENAME_NOREPLACE) != 0) {
        // Saved first, since unlinkat may change errno.
        const int err = errno;
        ::unlinkat(dir_fd, temp.c_str(), 0);
        // It appeared meanwhile: it is left as it is, as if it had been there.
        if (err == EEXIST) return false;
        return std::unexpected(err);
    }
    return true;
}

}  // namespace quellorn::fs
