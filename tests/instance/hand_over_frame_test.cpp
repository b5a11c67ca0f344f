/*
 * Pins down the byte format in which one start of the program passes its folder and arguments to
 * another, and the UTF-8 repair used along with it. Small helpers build frames by hand, so the
 * layout is checked against independent bytes and not just by encoding and decoding again.
 * Malformed frames are then made by changing one thing in a valid one. The last test covers the
 * replacement of ill-formed UTF-8 on its own.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/instance/hand_over.hpp"
#include "util/utf8.hpp"

namespace quellorn::platform {
namespace {

using util::is_valid_utf8;
using util::utf8_lossy;

// Four bytes, lowest first: 1542 is 0x0606 and becomes 06 06 00 00.
std::string u32(std::uint32_t v) {
    std::string out;
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
    return out;
}

// The length counts the payload alone, without the eight header bytes.
std::string frame(std::uint32_t tag, const std::string& payload) { return u32(tag) + u32(payload.size()) + payload; }

TEST(HandOverFrame, RoundTripsEveryByteOfEveryArgument) {
    // Bars, line breaks and empty strings would be lost or split in a format with separators;
    // length prefixes keep them.
    const HandOver cases[] = {
        {"/home/u", {"/usr/bin/quellorn"}},
        {"", {"/q", "a|b", "line\nbreak", "", "quellorn://x?y=1|2"}},
        {"/folder|with|bars", {"/q", "\xE2\x80\x94 em dash", "tab\there"}},
    };
    for (const auto& hand_over : cases) {
        auto decoded = decode_hand_over(encode_hand_over(hand_over));
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(*decoded, hand_over);
    }
}

TEST(HandOverFrame, LayoutIsTagLengthCountThenLengthPrefixedStrings) {
    // The folder counts as the first string, hence a count of 2 for one argument. The payload is
    // 15 bytes: 4 for the count, 4 + 2 for "/d" and 4 + 1 for "|".
    const std::string expected = u32(1542) + u32(4 + 4 + 2 + 4 + 1) + u32(2) + u32(2) + "/d" + u32(1) + "|";
    EXPECT_EQ(encode_hand_over({"/d", {"|"}}), expected);
}

TEST(HandOverFrame, InvalidUtf8FolderIsEmptyAndArgumentsAreDecodedLossily) {
    // The literals are split because "\xFFb" would be read as one single hex escape.
    auto decoded = decode_hand_over(encode_hand_over({"/tmp/\xFF",
                                                      {"/q",
                                                       "a\xFF"
                                                       "b",
                                                       "\xE2\x82"
                                                       "c"}}));
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->working_dir, "");
    EXPECT_EQ(decoded->args, (std::vector<std::string>{"/q", "a\uFFFDb", "\uFFFDc"}));
}

TEST(HandOverFrame, MalformedFramesAreRefused) {
    const std::string valid_payload = u32(1) + u32(2) + "/d";
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The valid payload is 10 bytes long, so the two length cases claim 11 and 9. In "bytes after
    // the last string" the header length is right, and the surplus shows only once the strings
    // have been walked through.
    const Case cases[] = {
        {"empty", ""},
        {"header cut short", u32(1542) + "\x01\x00"},
        {"other tag", frame(1543, valid_payload)},
        {"length beyond the cap", u32(1542) + u32(kMaxHandOverPayload + 1) + valid_payload},
        {"payload shorter than its length", u32(1542) + u32(valid_payload.size() + 1) + valid_payload},
        {"payload longer than its length", u32(1542) + u32(valid_payload.size() - 1) + valid_payload},
        {"no strings", frame(1542, u32(0))},
        {"count beyond the strings", frame(1542, u32(2) + u32(2) + "/d")},
        {"huge count", frame(1542, u32(0xFFFFFFFF) + u32(0))},
        {"string beyond the payload", frame(1542, u32(1) + u32(3) + "/d")},
        {"bytes after the last string", frame(1542, valid_payload + "x")},
    };
    for (const auto& c : cases) EXPECT_FALSE(decode_hand_over(c.bytes)) << c.name;
    // The unchanged payload is accepted, so each refusal above comes from what its case altered.
    EXPECT_TRUE(decode_hand_over(frame(1542, valid_payload)));
}

TEST(HandOverFrame, HeaderAcceptsPayloadUpToTheCap) {
    EXPECT_EQ(parse_hand_over_header(u32(1542) + u32(kMaxHandOverPayload)), kMaxHandOverPayload);
    EXPECT_FALSE(parse_hand_over_header(u32(1542) + u32(kMaxHandOverPayload + 1)));
}

TEST(Utf8Lossy, ReplacesEachMaximalIllFormedSubpartOnce) {
    struct Case {
        const char* name;
        std::string in, out;
    };
    const std::string r = "\uFFFD";
    // A sequence cut short gives one replacement for all its bytes, as E2 82 does before "z".
    // Where the second byte can't follow the lead, each byte is replaced by itself: E0 needs A0 to
    // BF next, so E0 80 AF gives three.
    const Case cases[] = {
        {"ascii", "plain", "plain"},
        {"valid multibyte", "\xC3\xA9\xE2\x80\x94\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x80\x94\xF0\x9F\x98\x80"},
        {"lone continuation", "a\x80z", "a" + r + "z"},
        {"truncated three-byte", "\xE2\x82z", r + "z"},
        {"truncated at end", "a\xF0\x9F\x98", "a" + r},
        {"overlong two-byte", "\xC0\xAF", r + r},
        {"overlong three-byte", "\xE0\x80\xAF", r + r + r},
        {"surrogate", "\xED\xA0\x80", r + r + r},
        {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"invalid lead", "\xFF\xFE", r + r},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_lossy(c.in), c.out) << c.name;
        // Text is valid exactly when the repair leaves it unchanged.
        EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.name;
    }
}

}  // namespace
}  // namespace quellorn::platform
