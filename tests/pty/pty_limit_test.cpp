/*
 * Checks how the pool's session limit comes from text. The first test feeds a table straight to
 * the parser, and the second builds pools under a changed environment variable and reads the
 * result back through limit() and stats().
 */
#include <gtest/gtest.h>

#include "pty/pty_limit.hpp"
#include "pty/pty_pool.hpp"
#include "recording_sink.hpp"
#include "test_support.hpp"

namespace quellorn::testing {
namespace {

TEST(PtyLimit, ReadsDigitsWithAnOptionalPlusAndFallsBackToTheDefaultOtherwise) {
    struct Case {
        std::optional<std::string_view> value;
        std::uint64_t limit;
    };
    // 18446744073709551615 is 2^64-1 and is kept. One more no longer fits in 64 bits and gives the
    // default 64, neither clamped nor wrapped to 0.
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

// The pool reads the variable once, when it is made.
TEST(PtyLimit, ThePoolTakesItsLimitFromTheEnvironment) {
    auto sink = std::make_shared<RecordingSink>();
    {
        // The 9 is set after the pool is built, so a second lookup would answer 9. ScopedEnv
        // restores the value from before the block.
        ScopedEnv limit(pty::kPtyLimitVariable, "+3");
        pty::PtyPool pool(sink);
        ::setenv(pty::kPtyLimitVariable, "9", 1);
        EXPECT_EQ(pool.limit(), 3u);
        EXPECT_EQ(pool.stats().limit, 3u);
    }
    {
        ScopedEnv limit(pty::kPtyLimitVariable, std::nullopt);
        EXPECT_EQ(pty::PtyPool(sink).limit(), 64u);
    }
}

}  // namespace
}  // namespace quellorn::testing
