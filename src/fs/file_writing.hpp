// Writing whole files beside the places they go, so that a reader never sees
// half of one: the bytes go to a temporary name first, reach the disk, and
// only then take their name.
#pragma once

#include <sys/types.h>

#include <expected>
#include <string>
#include <string_view>

namespace quellorn::fs {

// Writes all of `bytes` to `fd`, retrying interrupted writes. The errno
// otherwise, 0 when the system took no byte at all.
[[nodiscard]] std::expected<void, int> write_all(int fd, std::string_view bytes);

// Writes `bytes` as the new file `name` of the open folder `dir_fd` with
// `mode`: whole or not at all, and never in place of anything. False, with
// nothing written, when something (a link included) already has that name.
// The errno otherwise (0 as for write_all); no temporary file is left behind.
[[nodiscard]]
std::expected<bool, int> write_new_file_at(int dir_fd, const std::string& name, std::string_view bytes, mode_t mode);

}  // namespace quellorn::fs
