// The program's own memory use, as the kernel reports it.
#pragma once

#include <cstdint>
#include <optional>

namespace quellorn::platform {

// Resident set size of this process in bytes, or nothing when /proc cannot be read.
std::optional<std::uint64_t> self_resident_bytes();

}  // namespace quellorn::platform
