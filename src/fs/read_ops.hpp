// Reading inside the hive roots: one text file, one folder.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "fs/hive_roots.hpp"
#include "fs/place.hpp"
#include "fs/records.hpp"
#include "util/unique_fd.hpp"

namespace quellorn::fs {

inline constexpr std::uint64_t kMaxReadFileBytes = 52'428'800;  // 50 MiB, inclusive

// The whole file as text: a folder is io "is a directory", anything that is not
// a regular file io "not a regular file" (a pipe or device is never opened), a
// file over 50 MiB file_too_large, bytes that are not UTF-8 invalid_utf8.
[[nodiscard]] std::expected<std::string, FsError> read_text_file(const HiveRoots& roots, std::string_view path);

// The entries of one folder, hidden names (leading ".") only when asked, folders
// first, then by lower-cased name; a stable sort.
[[nodiscard]]
std::expected<std::vector<DirEntry>, FsError> list_dir(const HiveRoots& roots, std::string_view path,
                                                       const ReadDirOpts& opts);

// The folder at `place` opened for listing: not_found when nothing (or a link
// that led nowhere) is there, io "not a directory" for anything else.
[[nodiscard]] std::expected<util::UniqueFd, FsError> open_listed_folder(const Place& place);

// The entry `name` in the folder `folder_path` from its own metadata (lstat).
DirEntry make_dir_entry(std::string_view folder_path, std::string_view name, const struct stat& st);

// Sorts a listing the way list_dir answers it.
void sort_listing(std::vector<DirEntry>& entries);

}  // namespace quellorn::fs
