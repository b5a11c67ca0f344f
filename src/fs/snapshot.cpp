/*
 * Walks a folder tree depth first and collects each regular file's path and size, with its text
 * where the limits allow. The walk keeps a stack of open directory streams and opens children from
 * their parent's descriptor. One read buffer and a running total are shared by all files of a
 * walk. Entries that cannot be examined or opened as folders are passed over, so the walk itself
 * reports no error; only resolving and opening the starting folder can fail.
 */
#include "fs/snapshot.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "fs/io_error.hpp"
#include "fs/read_ops.hpp"
#include "util/unique_fd.hpp"
#include "util/utf8.hpp"

namespace quellorn::fs {
namespace {

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

struct Level {
    std::unique_ptr<DIR, DirCloser> dir;
    std::string relative;  // "" for the root, else "a/b"
};

enum class ReadOutcome { Text, Unreadable, TooLarge };

// Reads a regular file of at most kSnapshotFileLimit bytes as UTF-8 text.
// `buffer` is reused from file to file, so it is never cleared or shrunk.
ReadOutcome read_text(int dir_fd, const char* name, std::vector<char>& buffer, std::string& text) {
    // O_NONBLOCK matters if a pipe took the name since it was looked at: a plain read-only open
    // would wait for a writer. The fstat below then turns it away.
    util::UniqueFd fd(::openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return ReadOutcome::Unreadable;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return ReadOutcome::Unreadable;
    std::size_t filled = 0;
    // The buffer is one byte larger than the limit, which is how growth shows. A file of 262,144
    // bytes leaves one byte free and is accepted; one that has grown fills all 262,145 and is
    // TooLarge, without reading the rest.
    while (filled < buffer.size()) {
        const std::size_t wanted = buffer.size() - filled;
        ssize_t n = ::read(fd.get(), buffer.data() + filled, wanted);
        if (n < 0) {
            if (errno == EINTR) continue;
            return ReadOutcome::Unreadable;
        }
        filled += static_cast<std::size_t>(n);
        // A regular file reads short only at its end: no second call to learn that.
        if (static_cast<std::size_t>(n) < wanted) break;
    }
    // It grew past the limit since its size was read.
    if (filled > kSnapshotFileLimit) return ReadOutcome::TooLarge;
    std::string_view bytes(buffer.data(), filled);
    if (!util::is_valid_utf8(bytes)) return ReadOutcome::Unreadable;
    text.assign(bytes);
    return ReadOutcome::Text;
}

}  // namespace

// Whole names are compared, case included: "build" matches, "Build" and "build2" do not. The walk
// asks only about folders below the start, so a file named "out" is still taken, and so is a
// starting folder with a listed name.
bool skipped_by_snapshot(std::string_view name) {
    static constexpr std::array<std::string_view, 17> kSkipped = {
        ".git",        ".quellorn", "node_modules", "out",   "coverage", ".turbo", ".cache", ".venv", "__pycache__",
        ".idea",       ".vscode",   "vendor",       "dist",  "build",    ".next",  "target", ".pnpm-store"};
    return std::find(kSkipped.begin(), kSkipped.end(), name) != kSkipped.end();
}

DirectorySnapshot snapshot_tree(int folder_fd) {
    DirectorySnapshot snapshot;
    std::uint64_t total = 0;
    // Opening "." gives the stream a descriptor of its own, with its own read position. closedir
    // will close that one, while folder_fd stays open and with the caller. A folder that cannot be
    // opened gives an empty snapshot.
    int root_fd = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_fd < 0) return snapshot;
    std::unique_ptr<DIR, DirCloser> root_dir(::fdopendir(root_fd));
    if (!root_dir) {
        ::close(root_fd);
        return snapshot;
    }
    std::vector<Level> stack;
    stack.push_back({std::move(root_dir), ""});
    std::vector<char> buffer(kSnapshotFileLimit + 1);
    std::string text;

    while (!stack.empty()) {
        // This reference dies with any push or pop on the stack, so both branches that change the
        // stack go straight to the next round.
        Level& level = stack.back();
        struct dirent* d = ::readdir(level.dir.get());
        if (d == nullptr) {
            stack.pop_back();
            continue;
        }
        std::string_view name(d->d_name);
        if (name == "." || name == "..") continue;
        const int dir_fd = ::dirfd(level.dir.get());
        unsigned char type = d->d_type;
        struct stat st {};
        // Some file systems do not report a type with the entry. DT_FIFO here stands for anything
        // that is neither link, folder nor regular file, all of which are dropped below.
        if (type == DT_UNKNOWN) {
            if (::fstatat(dir_fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_FIFO;
        }
        if (type == DT_LNK) continue;
        std::string relative = level.relative.empty() ? std::string(name) : level.relative + "/" + std::string(name);
        if (type == DT_DIR) {
            if (skipped_by_snapshot(name)) continue;
            int child_fd = ::openat(dir_fd, d->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child_fd < 0) continue;
            std::unique_ptr<DIR, DirCloser> child(::fdopendir(child_fd));
            if (!child) {
                ::close(child_fd);
                continue;
            }
            stack.push_back({std::move(child), std::move(relative)});
            continue;
        }
        // Pipes, sockets and devices are no files to compare, and reading a pipe would wait.
        if (type != DT_REG) continue;
        // Not following: a link swapped in since the listing is no file of the tree.
        if (::fstatat(dir_fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;

        SnapshotEntry entry;
        entry.path = util::utf8_lossy(relative);
        entry.size = static_cast<std::uint64_t>(st.st_size);
        // The total is tested before a file is read, not with its size added. At 8,388,607 one
        // more file of 262,144 bytes is still read, giving 8,650,751; after that, files are listed
        // with their size and marked truncated.
        if (entry.size > kSnapshotFileLimit || total > kSnapshotTotalLimit) {
            entry.truncated = true;
        } else {
            switch (read_text(dir_fd, d->d_name, buffer, text)) {
                case ReadOutcome::Text:
                    // The moved-from string is reused: read_text assigns it anew before it next
                    // reports Text.
                    entry.content = std::move(text);
                    total += entry.size;
                    break;
                case ReadOutcome::TooLarge:
                    entry.truncated = true;
                    break;
                // The entry stays in the snapshot with its size but no content, and truncated
                // stays false, which sets it apart from a file over a limit.
                case ReadOutcome::Unreadable:
                    break;
            }
        }
        snapshot.entries.push_back(std::move(entry));
    }
    // readdir gives no fixed order, so sorting makes two snapshots comparable. By bytes "a-b"
    // comes before "a/b", as "-" is below "/".
    std::sort(snapshot.entries.begin(), snapshot.entries.end(),
              [](const SnapshotEntry& a, const SnapshotEntry& b) { return a.path < b.path; });
    return snapshot;
}

std::expected<DirectorySnapshot, FsError> snapshot_dir(const HiveRoots& roots, std::string_view root) {
    auto place = roots.locate(root);
    if (!place) return std::unexpected(place.error());
    auto folder = open_listed_folder(*place);
    if (!folder) return std::unexpected(folder.error());
    return snapshot_tree(folder->get());
}

}  // namespace quellorn::fs
