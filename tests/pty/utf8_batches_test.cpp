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

}  // namespace
}  // namespace quellorn::testing
