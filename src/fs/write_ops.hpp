// Saving, and creating new files and folders, inside the hive roots.
#pragma once

#include <expected>
#include <string_view>

#include "fs/hive_roots.hpp"

namespace quellorn::fs {

// Saves `content` atomically: written to ".<name>.tmp.<hex>" beside the target,
// flushed, then renamed over it, and the folder flushed. The target changes
// only by that rename; an existing file keeps its mode. A missing folder is
// not_found, with nothing created.
[[nodiscard]]
std::expected<void, FsError> write_file_atomic(const HiveRoots& roots, std::string_view path, std::string_view content);

// A new empty file; anything already there (a link included, wherever it
// points) is already_exists and is left alone.
[[nodiscard]] std::expected<void, FsError> create_empty_file(const HiveRoots& roots, std::string_view path);

// A new folder, with its missing parents when `recursive`. Never follows a link
// on the way down.
[[nodiscard]] std::expected<void, FsError> make_dir(const HiveRoots& roots, std::string_view path, bool recursive);

}  // namespace quellorn::fs
