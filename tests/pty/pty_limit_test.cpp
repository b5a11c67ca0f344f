#include <gtest/gtest.h>

#include "pty/pty_limit.hpp"

namespace quellorn::testing {
namespace {

TEST(PtyLimit, ReadsDigitsWithAnOptionalPlusAndFallsBackToTheDefaultOtherwise) {
    struct Case {
        std::optional<std::string_view> value;
        std::uint64_t limit;
    };
    const Case cases[] = {
        {"8", 8},
        {"+8", 8},
        {"0", 0},
        {"18446744073709551615", 18446744073709551615ull},
        {"0007", 7},
        {std::nullopt, 64},
        {"", 64},
        {"+", 64},
        {"-", 64},
        {"-8", 64},
        {"8 ", 64},
        {" 8", 64},
        {"++8", 64},
        {"8.0", 64},
        {"1e3", 64},
        {"18446744073709551616", 64},
        {"99999999999999999999", 64},
        {"\xff", 64},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pty::parse_pty_limit(c.value), c.limit) << (c.value ? std::string(*c.value) : "(unset)");
    }
}

}  // namespace
}  // namespace quellorn::testing
