#include <gtest/gtest.h>

#include "pty/utf8_batches.hpp"
#include "util/utf8.hpp"

namespace quellorn::testing {
namespace {

TEST(Utf8Batches, HoldsBackOnlyTheStartOfACharacterThatCanStillBeCompleted) {
    struct Case {
        std::string bytes;
        std::size_t tail;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {"a\xE2", 1},              // first byte of a 3-byte character
        {"a\xE2\x9C", 2},          // two of three
        {"a\xE2\x9C\x93", 0},      // complete check mark
        {"\xF0\x9F\x98", 3},       // three of four
        {"\xF0\x9F\x98\x80", 0},   // complete emoji
        {"\xC3", 1},               // first of two
        {"\xC3\xA9", 0},           // é
        {"x\x80", 0},              // a lone continuation byte is just wrong
        {"\xC0", 0},               // never a valid lead
        {"\xF5", 0},               // beyond Unicode
        {"\xE0\x80", 0},           // overlong: can never complete
        {"\xED\xA0", 0},           // surrogate: can never complete
        {"\xF4\x90", 0},           // beyond U+10FFFF
        {"\xE2\x41", 0},           // broken by an ASCII byte
        {"\xE2\x9C\x93\xE2", 1},   // a whole one, then a new start
    };
    for (const auto& c : cases) EXPECT_EQ(pty::incomplete_utf8_tail(c.bytes), c.tail) << ::testing::PrintToString(c.bytes);
}

TEST(Utf8Batches, LossyTextReplacesEachMaximalIllFormedPartOnce) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const std::string r = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9\xE2\x9C\x93\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x9C\x93\xF0\x9F\x98\x80"},
        {"a\xE2\x9C", "a" + r},           // an unfinished character is one mark
        {"\xE2\x9C" "b", r + "b"},
        {"\x80\x80", r + r},              // each stray continuation byte is one mark
        {"\xE0\x80\x80", r + r + r},      // overlong: three marks
        {"\xF0\x9F\x98" "A", r + "A"},
        {"\xFF", r},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(util::utf8_lossy(c.bytes), c.text) << ::testing::PrintToString(c.bytes);
}

// What the page counts: UTF-16 code units of the text it receives.
TEST(Utf8Batches, UnitsAreTheUtf16LengthOfTheDeliveredText) {
    struct Case {
        std::string bytes;
        std::uint64_t units;
    };
    const Case cases[] = {
        {"", 0},
        {"plain", 5},
        {std::string("a\0b", 3), 3},
        {"\xC3\xA9", 1},                       // é
        {"\xE2\x82\xAC", 1},                   // €
        {"\xF0\x9F\x98\x80", 2},               // a surrogate pair
        {"\xF4\x8F\xBF\xBF", 2},               // U+10FFFF
        {"a\xE2\x9C", 2},                       // an unfinished character is one mark
        {"\x80\x80", 2},                        // each stray continuation byte is one mark
        {"\xE0\x80\x80", 3},                    // overlong: three marks
        {"\xED\xA0\x80", 3},                    // an encoded surrogate: three marks
        {"\xF0\x9F\x98" "A", 2},                // a cut emoji is one mark, then A
        {"\xF4\x90\x80\x80", 4},               // beyond U+10FFFF
        {"\xFF\xC3\xA9\xF0\x9F\x98\x80", 4},   // a mark, é, an emoji
    };
    for (const auto& c : cases) EXPECT_EQ(pty::utf16_units_of_batch(c.bytes), c.units) << ::testing::PrintToString(c.bytes);
}

}  // namespace
}  // namespace quellorn::testing
