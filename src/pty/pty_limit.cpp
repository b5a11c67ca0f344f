/*
 * Turns the limit's text into a number, falling back to the default instead of reporting an error
 * for text it cannot use.
 */
#include "pty/pty_limit.hpp"

#include <cstdlib>
#include <limits>

namespace quellorn::pty {

std::uint64_t parse_pty_limit(std::optional<std::string_view> value) {
    if (!value) return kDefaultPtyLimit;
    std::string_view digits = *value;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return kDefaultPtyLimit;
    std::uint64_t limit = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return kDefaultPtyLimit;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, since unsigned arithmetic would wrap silently: after
        // 1844674407370955161 a 5 still fits, while a 6 gives the default.
        if (limit > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return kDefaultPtyLimit;
        limit = limit * 10 + digit;
    }
    return limit;
}

std::uint64_t pty_limit_from_environment() {
    const char* value = std::getenv(kPtyLimitVariable);
    if (value == nullptr) return kDefaultPtyLimit;
    return parse_pty_limit(std::string_view(value));
}

}  // namespace quellorn::pty
