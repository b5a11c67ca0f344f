/*
 * Creates the private folders for a task's attachments, writes one file at a time into them and
 * clears them away again. Folder creation is followed by a check on the resolved paths, because a
 * link standing in for a folder could lead elsewhere. The writer removes its partial file on any
 * failure after the open, while the cleanup at the end works from stored paths and ignores errors.
 */
#include "tasks/attachment_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace quellorn::tasks {

namespace fs = std::filesystem;
using db::DbError;
using db::DbResult;

namespace {

// Reads errno at once, so call it before anything that may overwrite it.
DbError errno_error() { return DbError::io(std::strerror(errno)); }

DbResult<void> make_private_dir(const fs::path& dir) {
    // An existing entry counts as success, which lets later uploads reuse the folder; its mode is
    // left as it is.
    if (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) return {};
    return std::unexpected(errno_error());
}

// Component by component, as paths compare; both sides are canonical.
bool lies_under(const fs::path& inner, const fs::path& root) {
    // Comparing whole components matters: "/d/attachments-old/t" starts with the text
    // "/d/attachments" but differs at the second name and is refused. Equal paths count as lying
    // under.
    auto r = root.begin();
    auto i = inner.begin();
    for (; r != root.end(); ++r, ++i)
        if (i == inner.end() || *i != *r) return false;
    return true;
}

}  // namespace

DbResult<fs::path> prepare_task_folder(const fs::path& data_dir, std::string_view task_id) {
    std::error_code ec;
    fs::create_directories(data_dir, ec);
    if (ec) return std::unexpected(DbError::io(ec.message()));
    const fs::path root = data_dir / "attachments";
    const fs::path folder = root / std::string(task_id);
    // mkdir makes a single level, so the root has to come before the task's folder.
    if (auto made = make_private_dir(root); !made) return std::unexpected(std::move(made.error()));
    if (auto made = make_private_dir(folder); !made) return std::unexpected(std::move(made.error()));

    // canonical needs an existing path, so it can run only after both folders are made.
    const fs::path canonical_root = fs::canonical(root, ec);
    if (ec) return std::unexpected(DbError::io(ec.message()));
    const fs::path canonical_folder = fs::canonical(folder, ec);
    if (ec) return std::unexpected(DbError::io(ec.message()));
    if (!lies_under(canonical_folder, canonical_root))
        return std::unexpected(DbError::invalid("attachment directory escapes the attachments root"));
    return folder;
}

DbResult<void> write_attachment_file(const fs::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return std::unexpected(errno_error());
    auto fail = [&]() -> DbResult<void> {
        // The error is captured first because close and unlink may change errno.
        DbError error = errno_error();
        ::close(fd);
        ::unlink(path.c_str());
        return std::unexpected(std::move(error));
    };
    // A file that was there already keeps its mode through O_TRUNC.
    if (::fchmod(fd, 0600) != 0) return fail();
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            // Interrupted by a signal before anything was written, so the same bytes are tried
            // again.
            if (errno == EINTR) continue;
            return fail();
        }
        if (n == 0) {
            // A zero return sets no errno; EIO gives the failure a text and keeps the loop from
            // spinning.
            errno = EIO;
            return fail();
        }
        // write may take fewer bytes than asked for, and the next round goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    // close can report a delayed write error. The descriptor must not be closed twice, so this
    // path does not use fail().
    if (::close(fd) != 0) {
        DbError error = errno_error();
        ::unlink(path.c_str());
        return std::unexpected(std::move(error));
    }
    return {};
}

void remove_task_attachment_files(std::string_view task_id, const std::vector<std::string>& paths) {
    std::error_code ignored;
    for (const std::string& path : paths) {
        const fs::path file(path);
        fs::remove(file, ignored);
        const fs::path folder = file.parent_path();
        // rmdir refuses a folder that still holds anything.
        if (folder.filename() == task_id) ::rmdir(folder.c_str());
    }
}

}  // namespace quellorn::tasks
