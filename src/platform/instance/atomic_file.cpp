/*
 * Runs a fixed chain of system calls (create, set mode, write, sync, rename) and returns at the
 * first failure. A guard object holds the temporary name from its creation until the rename
 * succeeds, so an early return also cleans up. The error text is built from errno before the
 * guard's unlink can change it.
 */
#include "platform/instance/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "util/unique_fd.hpp"

namespace quellorn::platform {
namespace {

std::string errno_text(const char* what, const std::filesystem::path& path) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

// One write may take fewer bytes than asked: if 4 of 10 are accepted, the loop goes on with the
// other 6. An interrupted call is repeated.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Removes the temporary file unless the rename has consumed it.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    const std::string& path() const { return path_; }
    void keep() { path_.clear(); }

private:
    std::string path_;
};

}  // namespace

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path, std::string_view contents,
                                                       mode_t mode) {
    const auto dir = path.parent_path();
    // For "/a/state.json" the pattern is "/a/.state.json.XXXXXX". Staying in the target's folder
    // keeps both names on one file system, which rename requires.
    std::string pattern = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
    util::UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd) return std::unexpected(errno_text("cannot create a temporary file in", dir));
    TemporaryFile temporary(pattern);

    // mkostemp creates the file with owner-only access; fchmod sets the mode exactly, unaffected
    // by the umask.
    if (::fchmod(fd.get(), mode) != 0) return std::unexpected(errno_text("cannot set the mode of", temporary.path()));
    if (!write_all(fd.get(), contents)) return std::unexpected(errno_text("cannot write", temporary.path()));
    // Must come before the rename, or a crash could leave the final name on contents that never
    // reached the disk.
    if (::fsync(fd.get()) != 0) return std::unexpected(errno_text("cannot sync", temporary.path()));
    fd.reset();
    if (::rename(temporary.path().c_str(), path.c_str()) != 0)
        return std::unexpected(errno_text("cannot replace", path));
    temporary.keep();

    // The rename itself is durable only once the folder is synced; the new contents are
    // in place either way, so a failure here is not reported.
    if (util::UniqueFd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir_fd) ::fsync(dir_fd.get());
    return {};
}

}  // namespace quellorn::platform
