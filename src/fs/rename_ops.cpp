#include "fs/rename_ops.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "fs/diagnostics.hpp"
#include "fs/io_error.hpp"
#include "fs/temp_names.hpp"
#include "fs/trash.hpp"
#include "fs/tree_copy.hpp"
#include "util/unique_fd.hpp"
#include "util/utf8.hpp"

namespace quellorn::fs {
namespace {

constexpr int kTempNameAttempts = 16;
// Each attempt starts over when the target appeared or vanished meanwhile.
constexpr int kReplaceAttempts = 4;

std::expected<util::UniqueFd, FsError> open_folder_of(const Place& place) {
    auto fd = place.open_folder(O_RDONLY | O_DIRECTORY);
    if (!fd) return std::unexpected(from_open_error(fd.error()));
    return std::move(*fd);
}

enum class TargetKind { Missing, Folder, Replaceable, SameEntry };

TargetKind target_kind(int from_dir, const std::string& from_name, int to_dir, const std::string& to_name) {
    struct stat to_st {};
    if (::fstatat(to_dir, to_name.c_str(), &to_st, AT_SYMLINK_NOFOLLOW) != 0) return TargetKind::Missing;
    struct stat from_st {};
    if (::fstatat(from_dir, from_name.c_str(), &from_st, AT_SYMLINK_NOFOLLOW) == 0 && from_st.st_dev == to_st.st_dev &&
        from_st.st_ino == to_st.st_ino)
        return TargetKind::SameEntry;
    return S_ISDIR(to_st.st_mode) ? TargetKind::Folder : TargetKind::Replaceable;
}

// Sends the entry `name` of `dir` (the file a rename replaces, recorded as
// `to_path`) to the trash.
std::expected<void, FsError> trash_replaced(int dir, const std::string& name, const std::string& to_path) {
    if (auto trashed = move_to_trash_at(dir, name, to_path); !trashed)
        return std::unexpected(FsError::trash(util::utf8_lossy(trashed.error())));
    return {};
}

// Renames within one file system: a missing target is taken (never replacing
// what appears there meanwhile), an existing file is replaced and goes to the
// trash, a folder is refused. False when the two lie on different file systems.
std::expected<bool, FsError> rename_in_place(int from_dir, const std::string& from_name, int to_dir,
                                             const std::string& to_name, const std::string& to_path) {
    for (int attempt = 0; attempt < kReplaceAttempts; ++attempt) {
        switch (target_kind(from_dir, from_name, to_dir, to_name)) {
            case TargetKind::Folder:
                // As on systems where a rename never replaces a folder.
                return std::unexpected(FsError::already_exists());
            case TargetKind::SameEntry:
                // Renaming an entry onto itself (or onto another link to its file) changes nothing.
                if (::renameat(from_dir, from_name.c_str(), to_dir, to_name.c_str()) != 0) break;
                return true;
            case TargetKind::Missing:
                if (::renameat2(from_dir, from_name.c_str(), to_dir, to_name.c_str(), RENAME_NOREPLACE) == 0) return true;
                if (errno == EEXIST) continue;
                // A file system without the flag.
                if (errno == EINVAL && ::renameat(from_dir, from_name.c_str(), to_dir, to_name.c_str()) == 0) return true;
                break;
            case TargetKind::Replaceable:
                // Exchanged in one step, so the target's name never stands empty;
                // the replaced entry then leaves from where the source was.
                if (::renameat2(from_dir, from_name.c_str(), to_dir, to_name.c_str(), RENAME_EXCHANGE) == 0) {
                    if (auto trashed = trash_replaced(from_dir, from_name, to_path); !trashed) {
                        (void)::renameat2(from_dir, from_name.c_str(), to_dir, to_name.c_str(), RENAME_EXCHANGE);
                        return std::unexpected(trashed.error());
                    }
                    return true;
                }
                if (errno == ENOENT) {
                    struct stat st {};
                    // The source is gone, which is the answer; or the target is: look again.
                    if (::fstatat(from_dir, from_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) break;
                    continue;
                }
                if (errno == EINVAL) {
                    // A file system without exchange: trash first, then rename.
                    if (auto trashed = trash_replaced(to_dir, to_name, to_path); !trashed) return std::unexpected(trashed.error());
                    if (::renameat(from_dir, from_name.c_str(), to_dir, to_name.c_str()) == 0) return true;
                }
                break;
        }
        if (errno == EXDEV) return false;
        return std::unexpected(from_io(errno));
    }
    return std::unexpected(from_io(EBUSY));
}

// The move between file systems: copy beside the target under a temporary
// name, put it in place (an existing file there goes to the trash as above),
// then remove the source.
std::expected<void, FsError> move_by_copy(int from_dir, const std::string& from_name, int to_dir,
                                          const std::string& to_name, const std::string& to_path) {
    struct stat st {};
    if (::fstatat(from_dir, from_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::unexpected(from_io(errno));

    std::string temp;
    int copy_error = EEXIST;
    for (int attempt = 0; attempt < kTempNameAttempts && copy_error == EEXIST; ++attempt) {
        temp = temp_name_for(to_name);
        auto copied = copy_entry(from_dir, from_name.c_str(), to_dir, temp.c_str());
        copy_error = copied ? 0 : copied.error();
    }
    if (copy_error != 0) return std::unexpected(from_io(copy_error));

    auto placed = rename_in_place(to_dir, temp, to_dir, to_name, to_path);
    if (!placed || !*placed) {
        (void)remove_entry(to_dir, temp.c_str());
        return std::unexpected(placed ? from_io(EXDEV) : placed.error());
    }
    if (::fsync(to_dir) != 0 && errno != EINVAL) return std::unexpected(from_io(errno));
    if (auto removed = remove_entry(from_dir, from_name.c_str()); !removed)
        return std::unexpected(from_io(removed.error()));
    return {};
}

}  // namespace

std::expected<void, FsError> rename_path(const HiveRoots& roots, std::string_view from, std::string_view to) {
    auto source = roots.locate_entry(from);
    if (!source) return std::unexpected(source.error());
    auto target = roots.locate_entry(to);
    if (!target) return std::unexpected(target.error());
    const std::string& from_path = source->path();
    const std::string& to_path = target->path();
    if (roots.holds_root(from_path)) return std::unexpected(FsError::io("a hive root cannot be renamed"));
    if (roots.holds_root(to_path)) return std::unexpected(FsError::io("a hive root cannot be replaced"));

    auto from_dir = open_folder_of(*source);
    if (!from_dir) return std::unexpected(from_dir.error());
    auto to_dir = open_folder_of(*target);
    if (!to_dir) return std::unexpected(to_dir.error());
    const std::string from_name = source->name();
    const std::string to_name = target->name();

    auto renamed = rename_in_place(from_dir->get(), from_name, to_dir->get(), to_name, to_path);
    if (!renamed) return std::unexpected(renamed.error());
    if (*renamed) {
        diag::emit(diag::Level::Debug, "fs_rename", {{"from", from_path}, {"to", to_path}});
        return {};
    }
    if (auto moved = move_by_copy(from_dir->get(), from_name, to_dir->get(), to_name, to_path); !moved) return moved;
    diag::emit(diag::Level::Debug, "fs_rename (cross-device fallback)", {{"from", from_path}, {"to", to_path}});
    return {};
}

}  // namespace quellorn::fs
