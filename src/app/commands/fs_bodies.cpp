/*
 * Adapts typed command arguments to the file service and hands back its results as std::expected
 * values or plain records. Absent optional arguments get their defaults here, and the two
 * operations that may throw are wrapped so that the exception becomes an ordinary result. No state
 * is kept: the hive roots come in by reference from the caller.
 */
#include "app/commands/fs_bodies.hpp"

#include <exception>
#include <utility>

#include "fs/folder_validation.hpp"
#include "fs/read_ops.hpp"
#include "fs/snapshot.hpp"
#include "fs/tree_walker.hpp"
#include "fs/write_ops.hpp"
#include "util/utf8.hpp"

namespace quellorn::app::commands {

std::expected<std::string, errors::FsError> register_hive_root(fs::HiveRoots& roots, std::string hive_id,
                                                               const std::string& root) {
    // hive_id is moved into the registry and must not be read afterwards; root is only borrowed.
    auto canonical = roots.register_root(std::move(hive_id), root);
    if (!canonical) return std::unexpected(canonical.error());
    return util::utf8_lossy(*canonical);
}

std::expected<std::vector<fs::DirEntry>, errors::FsError> list_folder(const fs::HiveRoots& roots,
                                                                      const std::string& path,
                                                                      const std::optional<fs::ReadDirOpts>& opts) {
    return fs::list_dir(roots, path, opts.value_or(fs::ReadDirOpts{}));
}

std::expected<std::vector<fs::DirEntry>, errors::FsError> list_tree(const fs::HiveRoots& roots,
                                                                    const std::string& root,
                                                                    std::optional<bool> ignore_gitignore) {
    // An absent flag counts as false, the same as a page that sends false.
    return fs::read_dir_recursive(roots, root, ignore_gitignore.value_or(false));
}

std::expected<void, errors::FsError> create_folder(const fs::HiveRoots& roots, const std::string& path,
                                                   std::optional<bool> recursive) {
    return fs::make_dir(roots, path, recursive.value_or(false));
}

std::expected<fs::DirectorySnapshot, errors::FsError> snapshot_tree(const fs::HiveRoots& roots,
                                                                    const std::string& root) {
    try {
        return fs::snapshot_dir(roots, root);
    } catch (const std::exception& e) {
        // Just std::exception is translated; something else thrown would pass through to the
        // caller.
        return std::unexpected(errors::FsError::io(std::string("snapshot failed: ") + e.what()));
    }
}

fs::FolderValidation check_folder(const std::string& path) {
    try {
        return fs::validate_folder(path);
    } catch (...) {
        // Whatever was thrown is reported as DoesNotExist, so that code does not prove that the
        // folder is missing.
        return fs::FolderValidation::failure(fs::FolderErrorCode::DoesNotExist, "validation task panicked");
    }
}

}  // namespace quellorn::app::commands
