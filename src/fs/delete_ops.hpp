// Deleting inside the hive roots: always to the trash, never for good.
#pragma once

#include <expected>
#include <string_view>

#include "fs/hive_roots.hpp"

namespace quellorn::fs {

// Moves the entry `path` (a link itself, not its target) with everything in it
// to the trash; any failure, a missing entry included, is code trash. A hive
// root, or a folder holding one, is refused.
[[nodiscard]] std::expected<void, FsError> delete_to_trash(const HiveRoots& roots, std::string_view path);

}  // namespace quellorn::fs
