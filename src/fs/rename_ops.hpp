// Renaming and moving entries inside the hive roots, also across file systems.
#pragma once

#include <expected>
#include <string_view>

#include "fs/hive_roots.hpp"

namespace quellorn::fs {

// Renames the entry `from` (a link itself, not its target) to `to`. A file (or
// link) at `to` is replaced and goes to the trash, so nothing is lost; when the
// trash cannot take it the rename is refused with code trash and nothing
// changes. A folder at `to` is already_exists. Between file systems the entry
// is copied to a temporary name beside `to`, put into place, and only then is
// the source removed, so a failure never leaves a partial `to`. A hive root (or
// a folder holding one) cannot be moved.
[[nodiscard]]
std::expected<void, FsError> rename_path(const HiveRoots& roots, std::string_view from, std::string_view to);

}  // namespace quellorn::fs
