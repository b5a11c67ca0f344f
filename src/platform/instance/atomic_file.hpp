// Replaces a file so that readers see either the old or the new contents, never a part.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quellorn::platform {

// Writes `contents` to a temporary file in the same folder, syncs it and renames it over
// `path`. On failure the temporary file is removed and `path` is left as it was.
[[nodiscard]]
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path, std::string_view contents,
                                                       mode_t mode);

}  // namespace quellorn::platform
