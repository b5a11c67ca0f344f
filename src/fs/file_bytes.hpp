// Reading a whole regular file with a size cap: the one read that the file
// commands and the parsers share. A pipe or device is never opened, and a file
// that grows while it is read is still held to the cap.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "errors/fs_error.hpp"

namespace quellorn::fs {

// Why a file could not be read; each reader turns it into its own error.
struct [[nodiscard]] ReadFailure {
    enum class Kind { Os, IsDirectory, NotRegular, TooLarge };
    Kind kind = Kind::Os;
    int os_error = 0;         // errno of Os
    std::uint64_t size = 0;   // the size seen, for TooLarge
    std::uint64_t limit = 0;  // the cap, for TooLarge

    // As the file commands answer it: not_found and the other mapped system errors,
    // io "is a directory" or "not a regular file", file_too_large with the size.
    errors::FsError to_fs_error() const;
    // One line for other areas' messages: the system's text ("No such file or
    // directory (os error 2)"), "is a directory", "not a regular file", or
    // "file too large: N bytes (limit M)".
    std::string text() const;
};

// The bytes of the regular file `name` in the open folder `folder_fd`; at most
// `max_bytes` (inclusive). A link there is not followed: it reads as missing
// (ENOENT).
[[nodiscard]]
std::expected<std::string, ReadFailure> read_regular_file_at(int folder_fd, const std::string& name,
                                                             std::uint64_t max_bytes);

// The same for `path`, a path the hive-root sandbox has resolved. Its folder is
// reached without following any link, so a link swapped in on the way after the
// path was resolved reads as missing instead of leading elsewhere.
[[nodiscard]]
std::expected<std::string, ReadFailure> read_regular_file(const std::string& path, std::uint64_t max_bytes);

}  // namespace quellorn::fs
