#include "fs/write_ops.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "fs/beneath.hpp"
#include "fs/diagnostics.hpp"
#include "fs/file_writing.hpp"
#include "fs/io_error.hpp"
#include "fs/path_rules.hpp"
#include "fs/temp_names.hpp"
#include "util/unique_fd.hpp"

namespace quellorn::fs {
namespace {

constexpr int kTempNameAttempts = 16;

// Removes the temporary file unless the save got as far as renaming it.
class TempFileGuard {
public:
    TempFileGuard(int dir_fd, std::string name) : dir_fd_(dir_fd), name_(std::move(name)) {}
    ~TempFileGuard() {
        if (armed_) ::unlinkat(dir_fd_, name_.c_str(), 0);
    }
    TempFileGuard(const TempFileGuard&) = delete;
    TempFileGuard& operator=(const TempFileGuard&) = delete;
    void disarm() { armed_ = false; }

private:
    int dir_fd_;
    std::string name_;
    bool armed_ = true;
};

}  // namespace

std::expected<void, FsError> write_file_atomic(const HiveRoots& roots, std::string_view path, std::string_view content) {
    const auto start = std::chrono::steady_clock::now();
    auto target = roots.locate(path);
    if (!target) return std::unexpected(target.error());
    // Nothing can be saved in place of a hive root, which is a folder.
    if (target->is_root()) return std::unexpected(from_io(EISDIR));
    const std::string name = target->name();

    auto dir = target->open_folder(O_RDONLY | O_DIRECTORY);
    if (!dir) {
        if (met_link(dir.error())) return std::unexpected(FsError::path_escape());
        return std::unexpected(FsError::not_found());
    }

    struct stat old_st {};
    const bool replaces_file =
        ::fstatat(dir->get(), name.c_str(), &old_st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old_st.st_mode);

    std::string temp;
    util::UniqueFd file;
    for (int attempt = 0; attempt < kTempNameAttempts && !file; ++attempt) {
        temp = temp_name_for(name);
        file = util::UniqueFd(::openat(dir->get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!file && errno != EEXIST) return std::unexpected(from_io(errno));
    }
    if (!file) return std::unexpected(from_io(EEXIST));
    TempFileGuard guard(dir->get(), temp);

    if (replaces_file) {
        // Owner first: changing it clears set-id bits that the mode then restores.
        // Only root may give a file away; anyone else keeps their own ownership.
        if (old_st.st_uid != ::geteuid() || old_st.st_gid != ::getegid())
            (void)::fchown(file.get(), old_st.st_uid, old_st.st_gid);
        if (::fchmod(file.get(), old_st.st_mode & 07777) != 0) return std::unexpected(from_io(errno));
    }
    if (auto written = write_all(file.get(), content); !written)
        return std::unexpected(written.error() == 0 ? FsError::io("failed to write whole buffer") : from_io(written.error()));
    // A full disk or a failing device often shows only here: the target must not
    // be replaced by a file that never reached the disk whole.
    if (::fsync(file.get()) != 0) return std::unexpected(from_io(errno));
    if (file.close_checked() != 0) return std::unexpected(from_io(errno));
    if (::renameat(dir->get(), temp.c_str(), dir->get(), name.c_str()) != 0) return std::unexpected(from_io(errno));
    guard.disarm();
    // The rename itself lives in the folder; some file systems cannot flush a folder.
    if (::fsync(dir->get()) != 0 && errno != EINVAL && errno != ENOTSUP) return std::unexpected(from_io(errno));

    diag::emit(diag::Level::Debug, "fs_write_file",
               {{"path", target->path()}, {"bytes", std::to_string(content.size())}, {"duration_ms", diag::elapsed_ms(start)}});
    return {};
}

std::expected<void, FsError> create_empty_file(const HiveRoots& roots, std::string_view path) {
    auto entry = roots.locate_entry(path);
    if (!entry) return std::unexpected(entry.error());
    if (entry->is_root()) return std::unexpected(FsError::already_exists());
    const std::string name = entry->name();
    auto dir = entry->open_folder(O_PATH | O_DIRECTORY);
    if (!dir) {
        if (met_link(dir.error())) return std::unexpected(FsError::path_escape());
        return std::unexpected(FsError::not_found());
    }
    struct stat st {};
    if (::fstatat(dir->get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return std::unexpected(FsError::already_exists());
    // O_EXCL also refuses a link that appeared meanwhile instead of following it.
    util::UniqueFd file(::openat(dir->get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file) return std::unexpected(from_io(errno));
    if (file.close_checked() != 0) return std::unexpected(from_io(errno));
    diag::emit(diag::Level::Debug, "fs_create_file", {{"path", entry->path()}});
    return {};
}

std::expected<void, FsError> make_dir(const HiveRoots& roots, std::string_view path, bool recursive) {
    auto entry = roots.locate_entry(path);
    if (!entry) return std::unexpected(entry.error());
    if (entry->is_root()) return std::unexpected(FsError::already_exists());
    const std::string name = entry->name();
    auto dir = entry->open_folder(O_PATH | O_DIRECTORY);
    if (dir) {
        struct stat st {};
        if (::fstatat(dir->get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            return std::unexpected(FsError::already_exists());
        if (::mkdirat(dir->get(), name.c_str(), 0777) != 0) return std::unexpected(from_io(errno));
    } else if (!recursive || dir.error() != ENOENT) {
        return std::unexpected(from_open_error(dir.error()));
    } else {
        auto made = make_folders_beneath(entry->root_fd(), entry->relative(), 0777);
        if (!made) return std::unexpected(from_open_error(made.error()));
    }
    diag::emit(diag::Level::Debug, "fs_create_dir", {{"path", entry->path()}, {"recursive", recursive ? "true" : "false"}});
    return {};
}

}  // namespace quellorn::fs
