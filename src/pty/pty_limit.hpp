// The upper bound on live terminal sessions, read once from QUELLORN_PTY_LIMIT.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quellorn::pty {

inline constexpr std::uint64_t kDefaultPtyLimit = 64;
inline constexpr const char* kPtyLimitVariable = "QUELLORN_PTY_LIMIT";

// Digits only, with at most one leading "+", fitting 64 bits; anything else
// (unset, empty, a sign alone, "-8", "8 ", an overflow) gives the default.
std::uint64_t parse_pty_limit(std::optional<std::string_view> value);

// The limit the environment asks for now.
std::uint64_t pty_limit_from_environment();

}  // namespace quellorn::pty
