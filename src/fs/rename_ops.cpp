#include "fs/rename_ops.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "fs/diagnostics.hpp"
#include "fs/io_error.hpp"
#include "fs/temp_names.hpp"
#include "fs/tree_copy.hpp"
#include "util/unique_fd.hpp"

namespace quellorn::fs {
namespace {

constexpr int kTempNameAttempts = 16;

std::expected<util::UniqueFd, FsError> open_folder(const std::string& folder) {
    util::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return std::unexpected(from_io(errno));
    return fd;
}

// The move between file systems: copy beside the target, rename into place,
// then remove the source.
std::expected<void, FsError> move_by_copy(int from_dir, const std::string& from_name, int to_dir,
                                          const std::string& to_name, bool keep_existing_target) {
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

    const unsigned flags = keep_existing_target ? RENAME_NOREPLACE : 0;
    if (::renameat2(to_dir, temp.c_str(), to_dir, to_name.c_str(), flags) != 0) {
        int err = errno;
        (void)remove_entry(to_dir, temp.c_str());
        return std::unexpected(from_io(err));
    }
    if (::fsync(to_dir) != 0 && errno != EINVAL) return std::unexpected(from_io(errno));
    if (auto removed = remove_entry(from_dir, from_name.c_str()); !removed)
        return std::unexpected(from_io(removed.error()));
    return {};
}

}  // namespace

std::expected<void, FsError> rename_path(const HiveRoots& roots, std::string_view from, std::string_view to) {
    auto source = roots.resolve_entry(from);
    if (!source) return std::unexpected(source.error());
    auto target = roots.resolve_entry(to);
    if (!target) return std::unexpected(target.error());
    const std::string from_path = source->path();
    const std::string to_path = target->path();
    if (roots.holds_root(from_path)) return std::unexpected(FsError::io("a hive root cannot be renamed"));
    if (roots.holds_root(to_path)) return std::unexpected(FsError::io("a hive root cannot be replaced"));

    auto from_dir = open_folder(source->folder);
    if (!from_dir) return std::unexpected(from_dir.error());
    auto to_dir = open_folder(target->folder);
    if (!to_dir) return std::unexpected(to_dir.error());

    // A folder at `to` is kept, as on systems where a rename never replaces one;
    // renaming an entry onto itself stays the no-op it is.
    struct stat from_st {}, to_st {};
    const bool from_exists = ::fstatat(from_dir->get(), source->name.c_str(), &from_st, AT_SYMLINK_NOFOLLOW) == 0;
    const bool to_is_folder = ::fstatat(to_dir->get(), target->name.c_str(), &to_st, AT_SYMLINK_NOFOLLOW) == 0 &&
                              S_ISDIR(to_st.st_mode) &&
                              !(from_exists && from_st.st_dev == to_st.st_dev && from_st.st_ino == to_st.st_ino);

    const unsigned flags = to_is_folder ? RENAME_NOREPLACE : 0;
    if (::renameat2(from_dir->get(), source->name.c_str(), to_dir->get(), target->name.c_str(), flags) == 0) {
        diag::emit(diag::Level::Debug, "fs_rename", {{"from", from_path}, {"to", to_path}});
        return {};
    }
    if (errno != EXDEV) return std::unexpected(from_io(errno));
    if (auto moved = move_by_copy(from_dir->get(), source->name, to_dir->get(), target->name, to_is_folder); !moved)
        return moved;
    diag::emit(diag::Level::Debug, "fs_rename (cross-device fallback)", {{"from", from_path}, {"to", to_path}});
    return {};
}

}  // namespace quellorn::fs
