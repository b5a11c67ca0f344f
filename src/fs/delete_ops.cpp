/*
 * Moves one entry below the hive roots to the trash. The path is located first, then checked
 * against the roots, and the move works by name inside the opened folder.
 */
#include "fs/delete_ops.hpp"

#include <fcntl.h>

#include <cerrno>
#include <chrono>

#include "fs/diagnostics.hpp"
#include "fs/io_error.hpp"
#include "fs/trash.hpp"
#include "util/utf8.hpp"

namespace quellorn::fs {

std::expected<void, FsError> delete_to_trash(const HiveRoots& roots, std::string_view path) {
    const auto start = std::chrono::steady_clock::now();
    auto entry = roots.locate_entry(path);
    if (!entry) return std::unexpected(entry.error());
    const std::string& full = entry->path();
    // Has to come before the move, the step that changes the disk.
    if (roots.holds_root(full)) return std::unexpected(FsError::io("a hive root cannot be deleted"));
    auto folder = entry->open_folder(O_PATH | O_DIRECTORY);
    if (!folder) {
        // A link met on the way is reported as a path escape, not as a trash failure.
        if (met_link(folder.error())) return std::unexpected(FsError::path_escape());
        // Linux paths may hold bytes that are not UTF-8.
        return std::unexpected(FsError::trash(util::utf8_lossy(full + ": " + os_error_text(folder.error()))));
    }
    if (auto moved = move_to_trash_at(folder->get(), entry->name(), full); !moved)
        return std::unexpected(FsError::trash(util::utf8_lossy(moved.error())));
    diag::emit(diag::Level::Debug, "fs_delete (trash)", {{"path", full}, {"duration_ms", diag::elapsed_ms(start)}});
    return {};
}

}  // namespace quellorn::fs
