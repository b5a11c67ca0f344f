/*
 * Puts an entry in the trash with a single rename, which works only within one file system, so the
 * entry's device number decides which trash folder serves. move_to_trash opens the parent folder
 * and hands over to move_to_trash_at, which gets an open trash folder from trash_for, writes the
 * info file and then renames the entry into files/. The info file comes first because creating it
 * reserves the name, and a later failure tries to take it away again. Below the chosen trash
 * folder the work goes through descriptors; the path strings serve for messages and for the
 * recorded origin.
 */
#include "fs/trash.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "fs/beneath.hpp"
#include "fs/file_writing.hpp"
#include "fs/io_error.hpp"
#include "fs/path_rules.hpp"
#include "util/unique_fd.hpp"

namespace quellorn::fs {
namespace {

// The names tried are the plain one, then those ending in .2 up to .10000.
constexpr int kMaxNameAttempts = 10000;

struct TrashPlace {
    util::UniqueFd fd;  // the folder below, open
    std::string dir;    // holds files/ and info/
    std::string top;    // paths in info files are relative to it; empty: absolute
};

// The device of `path`, or of its nearest existing ancestor.
std::optional<dev_t> device_of_nearest(std::string path) {
    // A failed stat of whatever kind moves one folder up, and "/" or an empty path ends the climb.
    // For a home trash that does not exist yet this gives the device it would be created on.
    while (true) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) return st.st_dev;
        if (path == "/" || path.empty()) return std::nullopt;
        path = parent_of(path);
    }
}

bool make_private_dir(const std::string& path) {
    // EEXIST is no failure, as the folder may be an old one or one another process has just made.
    // The lstat then makes sure that the name is a real folder, not a file or a link.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool make_private_dirs(const std::string& path) {
    std::string built;
    for (const auto& name : split_components(path)) {
        // The path is rebuilt from "/" one name at a time, so it must be absolute. home_trash_dir
        // returns only such paths or an empty string, which trash_for rules out first.
        built = join_path(built.empty() ? "/" : built, name);
        struct stat st {};
        // stat follows links, so a link to a folder is accepted on the way down.
        if (::stat(built.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return false;
            continue;
        }
        if (!make_private_dir(built)) return false;
    }
    return true;
}

// The folder `name` of the open folder `parent_fd`, made private when missing
// and opened without following a link. The errno otherwise.
std::expected<util::UniqueFd, int> private_dir_at(int parent_fd, const std::string& name) {
    if (::mkdirat(parent_fd, name.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(errno);
    // After EEXIST this open decides: a file or a link of that name makes it fail. An existing
    // folder keeps the mode it has.
    util::UniqueFd fd(::openat(parent_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return std::unexpected(errno);
    return fd;
}

// A trash folder of ours below a file system's top folder: a real folder, not
// a link, owned by us. Nothing when there is none to be had.
std::optional<util::UniqueFd> own_dir_at(int parent_fd, const std::string& name) {
    auto fd = private_dir_at(parent_fd, name);
    if (!fd) return std::nullopt;
    struct stat st {};
    // The owner is read from the open descriptor, so the folder checked is the one handed back
    // even if the name is replaced meanwhile.
    if (::fstat(fd->get(), &st) != 0 || st.st_uid != ::geteuid()) return std::nullopt;
    return std::move(*fd);
}

// The top folder of the file system holding `path` (whose device is `dev`).
std::string mount_top(const std::string& path, dev_t dev) {
    std::string top = parent_of(path);
    // Climbs for as long as the parent is still on `dev`. For /mnt/usb/a/b.txt with a file system
    // mounted at /mnt/usb, top goes from /mnt/usb/a to /mnt/usb and stays there, because /mnt is
    // on another device.
    while (top != "/") {
        std::string up = parent_of(top);
        struct stat st {};
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != dev) break;
        top = up;
    }
    return top;
}

std::expected<TrashPlace, std::string> trash_for(const std::string& path, dev_t dev) {
    const std::string home = home_trash_dir();
    if (!home.empty()) {
        auto home_dev = device_of_nearest(home);
        // Once the devices match, the home trash is the only choice: a failure to create or open
        // it is reported, and the top folder is not tried.
        if (home_dev && *home_dev == dev) {
            if (!make_private_dirs(home)) return std::unexpected("cannot create the trash folder " + home);
            util::UniqueFd fd(::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!fd) return std::unexpected("cannot create the trash folder " + home);
            return TrashPlace{std::move(fd), home, ""};
        }
    }
    const std::string no_trash = "no trash folder can be used on the file system of " + path;
    const std::string top = mount_top(path, dev);
    // The top folder may be a hive folder itself: its trash folders are found
    // from it without following links, so none swapped in leads elsewhere.
    auto top_fd = open_without_links(top, O_PATH | O_DIRECTORY);
    if (!top_fd) return std::unexpected(no_trash);
    const std::string uid = std::to_string(::geteuid());
    // An administrator's shared .Trash counts only as a real sticky folder.
    util::UniqueFd shared(::openat(top_fd->get(), ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    // The sticky bit keeps users from removing each other's entries in a folder that many can
    // write to. If this check or own_dir_at fails, the search goes on with .Trash-$uid.
    if (shared && ::fstat(shared.get(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        if (auto mine = own_dir_at(shared.get(), uid)) return TrashPlace{std::move(*mine), join_path(top, ".Trash/" + uid), top};
    }
    if (auto own = own_dir_at(top_fd->get(), ".Trash-" + uid))
        return TrashPlace{std::move(*own), join_path(top, ".Trash-" + uid), top};
    return std::unexpected(no_trash);
}

// Local time without a zone. With a four-digit year the text takes 19 characters, so it fits the
// 32-byte buffer with its terminator.
std::string deletion_date() {
    std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

}  // namespace

std::string home_trash_dir() {
    // A variable counts only when it starts with "/". With neither usable the result is empty, and
    // trash_for goes straight to the file system's top folder.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return join_path(data, "Trash");
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return join_path(home, ".local/share/Trash");
    return {};
}

std::string percent_encode_path(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (char ch : path) {
        // Without the cast a byte above 0x7F could be negative and index outside kHex. The byte
        // 0xC3 becomes %C3: the shift gives 12, the mask 3.
        auto c = static_cast<unsigned char>(ch);
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.' || c == '~' || c == '/';
        if (keep) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::expected<void, std::string> move_to_trash_at(int dir_fd, const std::string& name, const std::string& path) {
    struct stat st {};
    // The link's own device is wanted, not its target's, since the link itself is what gets
    // renamed.
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::unexpected(path + ": " + os_error_text(errno));
    auto place = trash_for(path, st.st_dev);
    if (!place) return std::unexpected(place.error());

    const std::string info = join_path(place->dir, "info");
    auto files_fd = private_dir_at(place->fd.get(), "files");
    if (!files_fd) return std::unexpected("cannot create the trash folders in " + place->dir);
    auto info_fd = private_dir_at(place->fd.get(), "info");
    if (!info_fd) return std::unexpected("cannot create the trash folders in " + place->dir);

    // The stored name comes from `path`, while `name` is what the entry is called in `dir_fd`; the
    // two may differ.
    const std::string base(file_name_of(path));
    // With top /mnt/usb (8 characters) the path /mnt/usb/a/b.txt loses 9 and is recorded as
    // a/b.txt. For "/" the top is itself the separator, so only one character goes.
    const std::string recorded =
        place->top.empty() ? path : path.substr(place->top == "/" ? 1 : place->top.size() + 1);
    const std::string info_text =
        "[Trash Info]\nPath=" + percent_encode_path(recorded) + "\nDeletionDate=" + deletion_date() + "\n";

    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
        // For a.txt the attempts give a.txt, a.txt.2, a.txt.3 and so on.
        const std::string stored = attempt == 1 ? base : base + "." + std::to_string(attempt);
        const std::string info_name = stored + ".trashinfo";
        // Creating the info file exclusively reserves the name.
        util::UniqueFd info_file(::openat(info_fd->get(), info_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!info_file) {
            if (errno == EEXIST) continue;
            return std::unexpected(join_path(info, info_name) + ": " + os_error_text(errno));
        }
        // files/ may hold an entry that has no info file, so a free info name does not prove that
        // the stored name is free. The reservation is given back before the next number is tried.
        struct stat taken {};
        if (::fstatat(files_fd->get(), stored.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
            ::unlinkat(info_fd->get(), info_name.c_str(), 0);
            continue;
        }
        // The record is written, flushed and closed before the entry moves, so the entry does not
        // reach files/ without it. The errno is saved first because unlinkat may change it.
        if (!write_all(info_file.get(), info_text) || ::fsync(info_file.get()) != 0 || info_file.close_checked() != 0) {
            int err = errno;
            ::unlinkat(info_fd->get(), info_name.c_str(), 0);
            return std::unexpected(join_path(info, info_name) + ": " + os_error_text(err));
        }
        // RENAME_NOREPLACE makes the kernel refuse when something has taken the name since the
        // check above. EEXIST then leads to the next number; after other errors the entry is still
        // where it was.
        if (::renameat2(dir_fd, name.c_str(), files_fd->get(), stored.c_str(), RENAME_NOREPLACE) != 0) {
            int err = errno;
            ::unlinkat(info_fd->get(), info_name.c_str(), 0);
            if (err == EEXIST) continue;
            return std::unexpected(path + ": " + os_error_text(err));
        }
        return {};
    }
    return std::unexpected("no free name in the trash for " + path);
}

std::expected<void, std::string> move_to_trash(const std::string& path) {
    const std::string folder = parent_of(path);
    const std::string name(file_name_of(path));
    if (folder.empty() || name.empty()) return std::unexpected(path + ": " + os_error_text(EINVAL));
    // O_PATH is enough, as the descriptor only serves as the base for fstatat and renameat2 and is
    // never read.
    auto dir = open_without_links(folder, O_PATH | O_DIRECTORY);
    if (!dir) return std::unexpected(path + ": " + os_error_text(dir.error()));
    return move_to_trash_at(dir->get(), name, path);
}

}  // namespace quellorn::fs
