// Reading the file that an outline or a go to definition is asked about.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "errors/ts_error.hpp"

namespace quellorn::treesitter {

// Parsing needs the whole file in memory at least twice over, so larger files
// are refused instead of read.
inline constexpr std::uint64_t kMaxSourceBytes = 16ull * 1024 * 1024;

// The bytes of the regular file at `resolved` (a path the hive-root sandbox
// produced), at most kMaxSourceBytes; io with the reason otherwise.
[[nodiscard]] std::expected<std::string, errors::TsError> read_source_file(const std::string& resolved);

}  // namespace quellorn::treesitter
