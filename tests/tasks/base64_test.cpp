// The strict Base64 decoder against RFC 4648's vectors and the forms it refuses.
#include <gtest/gtest.h>

#include "tasks/base64.hpp"

using namespace std::string_literals;

namespace quellorn::testing {
namespace {

// Runs tables of short texts through base64_decode and compares either the decoded bytes or the
// exact error text. For accepted texts base64_decoded_size must also agree with the real length.
TEST(Base64, DecodesTheStandardVectors) {
    struct Case {
        std::string text, bytes;
    };
    // The last case uses the symbols + and / and ends in a zero byte, which the s suffix keeps in
    // the string.
    const Case cases[] = {{"", ""},         {"Zg==", "f"},         {"Zm8=", "fo"},         {"Zm9v", "foo"},
                          {"Zm9vYg==", "foob"}, {"Zm9vYmE=", "fooba"}, {"Zm9vYmFy", "foobar"}, {"+/8A", "\xFB\xFF\x00"s}};
    for (const Case& c : cases) {
        auto decoded = tasks::base64_decode(c.text);
        ASSERT_TRUE(decoded) << c.text << ": " << decoded.error();
        EXPECT_EQ(*decoded, c.bytes) << c.text;
        EXPECT_EQ(*tasks::base64_decoded_size(c.text), c.bytes.size()) << c.text;
    }
}

TEST(Base64, RefusesAnythingButStrictForm) {
    struct Case {
        std::string text, error;
    };
    // Offsets count from 0. One symbol left over, as in lengths 1 and 5, carries 6 bits and cannot
    // form a byte. In "Zh==" the h stands for 33, binary 100001, but only its top two bits are
    // data, so the final 1 is refused; "Zg==" has zeros there.
    const Case cases[] = {
        {"Zm9v\nYmFy", "invalid symbol 10 at offset 4"},
        {"Zm9v YmFy", "invalid symbol 32 at offset 4"},
        {"Zm9vYmFy\n", "invalid symbol 10 at offset 8"},
        {"Zm9-", "invalid symbol 45 at offset 3"},  // the URL-safe alphabet is another alphabet
        {"Zg", "invalid padding: the text must be padded to a multiple of 4"},
        {"Zm8", "invalid padding: the text must be padded to a multiple of 4"},
        {"Zg=", "invalid padding: the text must be padded to a multiple of 4"},
        {"Z", "invalid input length 1"},
        {"Zm9vY", "invalid input length 5"},
        {"Zg===", "invalid padding at offset 2"},
        {"Zg==Zg==", "invalid padding at offset 2"},
        {"=Zg=", "invalid padding at offset 0"},
        {"Zh==", "invalid last symbol 104 at offset 1"},  // bits past the data
        {"Zm9=", "invalid last symbol 57 at offset 2"},
    };
    for (const Case& c : cases) {
        auto decoded = tasks::base64_decode(c.text);
        ASSERT_FALSE(decoded) << c.text;
        EXPECT_EQ(decoded.error(), c.error) << c.text;
    }
}

}  // namespace
}  // namespace quellorn::testing
