// File commands that adapt the file service's operations: defaults of optional
// arguments, and the walks that run on the blocking pool.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "errors/fs_error.hpp"
#include "fs/hive_roots.hpp"
#include "fs/records.hpp"

namespace quellorn::app::commands {

// fs_register_hive_root: answers the root as it was registered (canonical).
[[nodiscard]] std::expected<std::string, errors::FsError> register_hive_root(
    fs::HiveRoots& roots, std::string hive_id, const std::string& root);

[[nodiscard]] std::expected<std::vector<fs::DirEntry>, errors::FsError> list_folder(
    const fs::HiveRoots& roots, const std::string& path, const std::optional<fs::ReadDirOpts>& opts);
[[nodiscard]] std::expected<std::vector<fs::DirEntry>, errors::FsError> list_tree(
    const fs::HiveRoots& roots, const std::string& root, std::optional<bool> ignore_gitignore);
[[nodiscard]] std::expected<void, errors::FsError> create_folder(
    const fs::HiveRoots& roots, const std::string& path, std::optional<bool> recursive);

// fs_snapshot_dir: a walk that ends abnormally answers an io error.
[[nodiscard]] std::expected<fs::DirectorySnapshot, errors::FsError> snapshot_tree(
    const fs::HiveRoots& roots, const std::string& root);
// folder_validate: never fails; a check that ends abnormally answers a failure record.
fs::FolderValidation check_folder(const std::string& path);

}  // namespace quellorn::app::commands
