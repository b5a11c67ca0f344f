#include "fs/file_bytes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "fs/beneath.hpp"
#include "fs/io_error.hpp"
#include "fs/path_rules.hpp"
#include "util/unique_fd.hpp"

namespace quellorn::fs {
namespace {

std::unexpected<ReadFailure> os_failure(int err) { return std::unexpected(ReadFailure{ReadFailure::Kind::Os, err}); }

std::unexpected<ReadFailure> too_large(std::uint64_t size, std::uint64_t limit) {
    return std::unexpected(ReadFailure{ReadFailure::Kind::TooLarge, 0, size, limit});
}

// Directories and other non-regular entries are refused by their type.
std::expected<void, ReadFailure> check_type(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return std::unexpected(ReadFailure{ReadFailure::Kind::IsDirectory});
    if (!S_ISREG(st.st_mode)) return std::unexpected(ReadFailure{ReadFailure::Kind::NotRegular});
    return {};
}

}  // namespace

errors::FsError ReadFailure::to_fs_error() const {
    switch (kind) {
        case Kind::Os: return from_io(os_error);
        case Kind::IsDirectory: return errors::FsError::io("is a directory");
        case Kind::NotRegular: return errors::FsError::io("not a regular file");
        case Kind::TooLarge: return errors::FsError::file_too_large(size);
    }
    return errors::FsError::io("unknown read failure");
}

std::string ReadFailure::text() const {
    switch (kind) {
        case Kind::Os: return os_error_text(os_error);
        case Kind::IsDirectory: return "is a directory";
        case Kind::NotRegular: return "not a regular file";
        case Kind::TooLarge:
            return "file too large: " + std::to_string(size) + " bytes (limit " + std::to_string(limit) + ")";
    }
    return "unknown read failure";
}

std::expected<std::string, ReadFailure> read_regular_file_at(int folder_fd, const std::string& name,
                                                             std::uint64_t max_bytes) {
    // The type is checked before opening: opening a pipe can wait for a writer,
    // and opening a device can have effects of its own. A link here is one that
    // led nowhere when the path was resolved (or was swapped in since): there is
    // no file, and it is not followed.
    struct stat st {};
    if (::fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return os_failure(errno);
    if (S_ISLNK(st.st_mode)) return os_failure(ENOENT);
    if (auto type = check_type(st); !type) return std::unexpected(type.error());
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes) return too_large(st.st_size, max_bytes);

    util::UniqueFd fd(::openat(folder_fd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return os_failure(errno == ELOOP ? ENOENT : errno);
    // The entry may have been swapped since the look above.
    if (::fstat(fd.get(), &st) != 0) return os_failure(errno);
    if (auto type = check_type(st); !type) return std::unexpected(type.error());
    const auto metadata_size = static_cast<std::uint64_t>(st.st_size);
    if (metadata_size > max_bytes) return too_large(metadata_size, max_bytes);

    std::string content;
    content.resize(static_cast<std::size_t>(metadata_size) + 1);
    std::size_t filled = 0;
    while (true) {
        if (filled == content.size()) {
            // The file grew while it was read; the cap still holds.
            if (content.size() > max_bytes) return too_large(content.size(), max_bytes);
            content.resize(static_cast<std::size_t>(std::min<std::uint64_t>(content.size() * 2, max_bytes + 1)));
        }
        ssize_t n = ::read(fd.get(), content.data() + filled, content.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_failure(errno);
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    content.resize(filled);
    return content;
}

std::expected<std::string, ReadFailure> read_regular_file(const std::string& path, std::uint64_t max_bytes) {
    const std::string folder = parent_of(path);
    const std::string name(file_name_of(path));
    if (folder.empty() || name.empty()) return os_failure(EINVAL);
    // The folder is reached without following any link, so it is the very place
    // the sandbox checked, whatever was swapped in on the way since.
    auto dir = open_without_links(folder, O_PATH | O_DIRECTORY);
    if (!dir) return os_failure(dir.error() == ELOOP || dir.error() == EXDEV ? ENOENT : dir.error());
    return read_regular_file_at(dir->get(), name, max_bytes);
}

}  // namespace quellorn::fs
