// Reading a whole text file that must be UTF-8 (the resource files).
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace quellorn::util {

// The file's bytes, or the system's error text; bytes that are not UTF-8 fail with
// "stream did not contain valid UTF-8".
[[nodiscard]] std::expected<std::string, std::string> read_utf8_file(const std::filesystem::path& path);

}  // namespace quellorn::util
