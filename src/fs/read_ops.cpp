/*
 * Reads one text file or lists one folder, in both cases resolving the path through the hive roots
 * first and then working from descriptors. A listing checks and opens the folder, turns each name
 * and its own metadata into a record, and sorts the records at the end. The first error ends the
 * command and is returned, except that an entry which vanishes during a listing is left out. Each
 * success emits a debug event with its duration.
 */
#include "fs/read_ops.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>

#include "fs/diagnostics.hpp"
#include "fs/file_bytes.hpp"
#include "fs/fs_text.hpp"
#include "fs/io_error.hpp"
#include "fs/path_rules.hpp"
#include "util/unique_fd.hpp"
#include "util/utf8.hpp"

namespace quellorn::fs {
namespace {

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

}  // namespace

DirEntry make_dir_entry(std::string_view folder_path, std::string_view name, const struct stat& st) {
    DirEntry entry;
    entry.name = util::utf8_lossy(name);
    entry.path = util::utf8_lossy(join_path(folder_path, name));
    if (S_ISLNK(st.st_mode)) entry.kind = EntryKind::Symlink;
    else if (S_ISDIR(st.st_mode)) entry.kind = EntryKind::Dir;
    else entry.kind = EntryKind::File;
    // Folders and links keep an empty size, since st_size there is not a length of file content.
    if (entry.kind == EntryKind::File) entry.size = static_cast<std::uint64_t>(st.st_size);
    if (st.st_mtim.tv_sec >= 0) entry.mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    return entry;
}

std::expected<std::string, FsError> read_text_file(const HiveRoots& roots, std::string_view path) {
    const auto start = std::chrono::steady_clock::now();
    auto place = roots.locate(path);
    if (!place) return std::unexpected(place.error());
    // O_PATH is enough here: the descriptor only anchors the lookup of the name, so the folder
    // itself need not be readable.
    auto folder = place->open_folder(O_PATH | O_DIRECTORY);
    if (!folder) return std::unexpected(from_open_error(folder.error()));
    const std::string name = place->name();

    auto content = read_regular_file_at(folder->get(), name, kMaxReadFileBytes);
    if (!content) return std::unexpected(content.error().to_fs_error());
    // Checked on the complete content, so a sequence cut by a read boundary cannot be mistaken for
    // an ill-formed one.
    if (!util::is_valid_utf8(*content)) return std::unexpected(FsError::invalid_utf8());
    diag::emit(diag::Level::Debug, "fs_read_file",
               {{"path", place->path()}, {"bytes", std::to_string(content->size())}, {"duration_ms", diag::elapsed_ms(start)}});
    return std::move(*content);
}

std::expected<util::UniqueFd, FsError> open_listed_folder(const Place& place) {
    auto folder = place.open_folder(O_PATH | O_DIRECTORY);
    if (!folder) return std::unexpected(from_open_error(folder.error()));
    const std::string name = place.name();
    // For the root the name is ".", so the same steps look at and open the root itself.
    struct stat st {};
    if (::fstatat(folder->get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::unexpected(from_io(errno));
    // A link here led nowhere when the path was resolved: no folder to list.
    if (S_ISLNK(st.st_mode)) return std::unexpected(FsError::not_found());
    if (!S_ISDIR(st.st_mode)) return std::unexpected(FsError::io("not a directory"));
    // The O_PATH descriptor above cannot be read for entries, hence a second open with O_RDONLY.
    // O_NOFOLLOW is needed although the type was just checked, because a link may have taken the
    // name since.
    util::UniqueFd fd(::openat(folder->get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return std::unexpected(errno == ELOOP ? FsError::not_found() : from_io(errno));
    return fd;
}

void sort_listing(std::vector<DirEntry>& entries) {
    struct Keyed {
        bool is_dir;
        std::string key;
        DirEntry entry;
    };
    // The lower-cased key is computed once per entry instead of at each comparison. A folder "src"
    // with files "b.txt" and "A.txt" comes out as src, A.txt, b.txt; "README" and "readme" share a
    // key and keep their incoming order.
    std::vector<Keyed> keyed;
    keyed.reserve(entries.size());
    for (auto& e : entries) {
        bool dir = e.kind == EntryKind::Dir;
        // The key must be taken before the next line moves the entry, name included, away.
        std::string key = lower_case(e.name);
        keyed.push_back({dir, std::move(key), std::move(e)});
    }
    // std::string compares its bytes as unsigned char, and a prefix first.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.is_dir != b.is_dir) return a.is_dir;
        return a.key < b.key;
    });
    entries.clear();
    for (auto& k : keyed) entries.push_back(std::move(k.entry));
}

std::expected<std::vector<DirEntry>, FsError> list_dir(const HiveRoots& roots, std::string_view path,
                                                       const ReadDirOpts& opts) {
    const auto start = std::chrono::steady_clock::now();
    auto place = roots.locate(path);
    if (!place) return std::unexpected(place.error());
    auto fd = open_listed_folder(*place);
    if (!fd) return std::unexpected(fd.error());
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd->get()));
    if (!dir) return std::unexpected(from_io(errno));
    // On success the stream owns the descriptor and closedir closes it, so ownership is given up
    // here to avoid a second close. It must come after the check: a failed fdopendir leaves the
    // descriptor with fd.
    fd->release();

    std::vector<DirEntry> entries;
    while (true) {
        // readdir returns null both at the end and on failure, and only errno tells them apart. It
        // is reset each round because a skipped entry below can leave ENOENT behind.
        errno = 0;
        struct dirent* d = ::readdir(dir.get());
        if (d == nullptr) {
            if (errno != 0) return std::unexpected(from_io(errno));
            break;
        }
        std::string_view name(d->d_name);
        if (name == "." || name == "..") continue;
        if (!opts.include_hidden && name.front() == '.') continue;
        struct stat entry_st {};
        // Looked up through the stream's own descriptor, so the metadata belongs to the folder
        // being listed even if its path now leads elsewhere.
        if (::fstatat(::dirfd(dir.get()), d->d_name, &entry_st, AT_SYMLINK_NOFOLLOW) != 0) {
            // Removed between the listing and the look: it is simply gone.
            if (errno == ENOENT) continue;
            return std::unexpected(from_io(errno));
        }
        entries.push_back(make_dir_entry(place->path(), name, entry_st));
    }
    sort_listing(entries);
    diag::emit(diag::Level::Debug, "fs_read_dir",
               {{"path", place->path()}, {"count", std::to_string(entries.size())}, {"duration_ms", diag::elapsed_ms(start)}});
    return entries;
}

}  // namespace quellorn::fs
