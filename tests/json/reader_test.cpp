// The text reader: every syntax error text with its position, number kinds,
// nesting, repeated keys, string decoding and take_chars.
#include "json/reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace quellorn::json {
namespace {

// Checks the reader mostly through tables of inputs with their expected results. The syntax rows
// serve two tests: one compares the error from parse field by field, the other runs read_value and
// skip_value on separate readers and requires the same outcome. The later tests cover accepted
// input, where the kind, the exact value or the decoded bytes matter.
struct SyntaxCase {
    // Owns its bytes because one row is computed at run time: 128 opening brackets.
    std::string text;
    const char* message;
    // Lines count from 1. Column 1 is the first byte of a line, and 0 means none of it has been
    // read: empty input gives 1 and 0, a raw newline inside a string gives 2 and 0.
    std::size_t line, column;
};

// Positions: error() cases stand at the last byte read, peek_error() cases at
// the byte that could not start what was expected.
const SyntaxCase kSyntaxCases[] = {
    {"", "EOF while parsing a value", 1, 0},
    {"   ", "EOF while parsing a value", 1, 3},
    {"[", "EOF while parsing a list", 1, 1},
    {"[1", "EOF while parsing a list", 1, 2},
    {"{", "EOF while parsing an object", 1, 1},
    {R"({"a")", "EOF while parsing an object", 1, 4},
    {R"({"a":1)", "EOF while parsing an object", 1, 6},
    {R"("abc)", "EOF while parsing a string", 1, 4},
    {R"("a\)", "EOF while parsing a string", 1, 3},
    {"[1,", "EOF while parsing a value", 1, 3},
    {R"({"a":)", "EOF while parsing a value", 1, 5},
    {R"({"a":1,)", "EOF while parsing a value", 1, 7},
    {R"({"a" 1})", "expected `:`", 1, 6},
    {"[1 2]", "expected `,` or `]`", 1, 4},
    {R"({"a":1 "b":2})", "expected `,` or `}`", 1, 8},
    {"nul", "EOF while parsing a value", 1, 3},
    {"nulx", "expected ident", 1, 4},
    {"[tru]", "expected ident", 1, 5},
    {"fals", "EOF while parsing a value", 1, 4},
    {"x", "expected value", 1, 1},
    {"[,1]", "expected value", 1, 2},
    {"+1", "expected value", 1, 1},
    {".5", "expected value", 1, 1},
    {R"("\x")", "invalid escape", 1, 3},
    {R"("\u12G4")", "invalid escape", 1, 7},
    {R"("\u12")", "EOF while parsing a string", 1, 6},
    {"-", "EOF while parsing a value", 1, 1},
    {"-a", "invalid number", 1, 2},
    {"01", "invalid number", 1, 2},
    {"-01", "invalid number", 1, 3},
    {"1.", "EOF while parsing a value", 1, 2},
    {"1.a", "invalid number", 1, 3},
    {"[1.]", "invalid number", 1, 4},
    {"1e", "EOF while parsing a value", 1, 2},
    {"1e+", "EOF while parsing a value", 1, 3},
    {"1ea", "invalid number", 1, 3},
    {"1e400", "number out of range", 1, 5},
    {"[-1.5e999]", "number out of range", 1, 9},
    {"\"\xff\"", "invalid unicode code point", 1, 2},
    {"\"a\xc3\"", "invalid unicode code point", 1, 3},
    {"\"\xed\xa0\x80\"", "invalid unicode code point", 1, 2},  // an encoded surrogate
    {"\"\xc0\xaf\"", "invalid unicode code point", 1, 2},      // an overlong form
    {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string", 1, 3},
    {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string", 2, 0},
    {"{1:2}", "key must be a string", 1, 2},
    {R"({"a":1,2:3})", "key must be a string", 1, 8},
    {R"("\uDC00")", "lone leading surrogate in hex escape", 1, 7},
    {R"("\uD800\u0041")", "lone leading surrogate in hex escape", 1, 13},
    {R"("\uD800x")", "unexpected end of hex escape", 1, 8},
    {R"("\uD800\x")", "unexpected end of hex escape", 1, 9},
    {R"("\uD800)", "EOF while parsing a string", 1, 7},
    {"[1,]", "trailing comma", 1, 4},
    {R"({"a":1,})", "trailing comma", 1, 8},
    {"{} x", "trailing characters", 1, 4},
    {"1 2", "trailing characters", 1, 3},
    {"[\n  1,\n  x\n]", "expected value", 3, 3},
    {"{\r\n\"a\":tru\n}", "expected ident", 3, 0},  // the newline itself was the byte read
    {std::string(128, '['), "recursion limit exceeded", 1, 128},
};

// The assertion on failure comes first because error() is meaningful only when no value was
// returned.
TEST(ReaderTest, SyntaxErrorTextsAndPositions) {
    for (const auto& c : kSyntaxCases) {
        auto r = parse(c.text);
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error().message, c.message) << c.text;
        EXPECT_EQ(r.error().line, c.line) << c.text;
        EXPECT_EQ(r.error().column, c.column) << c.text;
    }
    EXPECT_EQ(parse("{} x").error().to_string(), "trailing characters at line 1 column 4");
    EXPECT_EQ(parse("").error().to_string(), "EOF while parsing a value at line 1 column 0");
}

// 127 levels pass and 128 fail, for arrays; objects are checked at 127, where the innermost 1 adds
// no level. In the sibling case each branch reaches 1 + 126 = 127, so a depth count that was not
// lowered on closing would refuse the second branch.
TEST(ReaderTest, NestingLimit) {
    EXPECT_TRUE(parse(std::string(127, '[') + std::string(127, ']')));
    EXPECT_EQ(parse(std::string(128, '[') + std::string(128, ']')).error().message, "recursion limit exceeded");
    std::string objects;
    for (int i = 0; i < 127; ++i) objects += R"({"a":)";
    objects += "1" + std::string(127, '}');
    EXPECT_TRUE(parse(objects));
    // Siblings do not add up.
    EXPECT_TRUE(parse("[" + std::string(126, '[') + std::string(126, ']') + "," + std::string(126, '[') +
                      std::string(126, ']') + "]"));
}

// Skipping walks a value without building it: it fails where reading fails,
// with the same text and place, and otherwise stops where reading stops.
TEST(ReaderTest, SkippingFailsAndStopsWhereReadingDoes) {
    // Most of these have bytes left after the first value, so equal offsets show that both calls
    // stop at its end and not at the end of the text.
    std::vector<std::string> texts = {
        R"({"stats":{"elapsed":{"secs":0,"nanos":1,"human":"0.1s"},"list":[1,2.5,-3,true,false,null,"\u00e9"]}} , 7)",
        R"({"a":1,"a":{"b":[]}} {"next":1})",
        R"("plain" "next")",
        "[[],{}] x",
        "[{},[[{}]]]",
        "-0.5e3]",
        std::string(127, '[') + std::string(127, ']'),
    };
    // These rows need not fail here, as some are broken only by what follows a complete value; the
    // two calls just have to agree.
    for (const auto& c : kSyntaxCases) texts.push_back(c.text);
    for (const auto& text : texts) {
        TextReader read(text), skip(text);
        auto value = read.read_value();
        auto skipped = skip.skip_value();
        ASSERT_EQ(value.has_value(), skipped.has_value()) << text;
        if (value)
            EXPECT_EQ(read.offset(), skip.offset()) << text;
        else
            EXPECT_EQ(value.error(), skipped.error()) << text;
    }
    // The nesting limit counts the containers the reader already stands in.
    const std::string deep = "[" + std::string(127, '[') + std::string(127, ']') + "]";
    // The text is 128 levels deep. enter() takes the outer bracket and next_element() moves to the
    // first element, leaving 127 levels, which skip alone in the list above. The error therefore
    // comes from adding the level already entered.
    TextReader inside(deep);
    ASSERT_TRUE(inside.enter());
    bool first = true;
    ASSERT_TRUE(inside.next_element(first));
    EXPECT_EQ(inside.skip_value().error().message, "recursion limit exceeded");
}

TEST(ReaderTest, NumberKinds) {
    struct NumberCase {
        const char* text;
        Kind kind;
        double value;  // compared through to_double
    };
    // Whole numbers are UInt when they fit 64 unsigned bits, Int when negative and within 64
    // signed bits, and Float beyond that. A fraction or exponent makes a Float even for a whole
    // value such as 1e2, and -0 is a Float so that its sign is kept.
    const NumberCase cases[] = {
        {"0", Kind::UInt, 0},
        {"18446744073709551615", Kind::UInt, 18446744073709551615.0},
        {"18446744073709551616", Kind::Float, 18446744073709551616.0},
        {"123456789012345678901234567890", Kind::Float, 1.2345678901234568e29},
        {"-1", Kind::Int, -1},
        {"-9223372036854775808", Kind::Int, -9223372036854775808.0},
        {"-9223372036854775809", Kind::Float, -9223372036854775809.0},
        {"-0", Kind::Float, -0.0},
        {"1.0", Kind::Float, 1},
        {"1e2", Kind::Float, 100},
        {"1E+2", Kind::Float, 100},
        {"25e-1", Kind::Float, 2.5},
        {"0.1", Kind::Float, 0.1},
        {"1e-400", Kind::Float, 0},
        {"-1e-400", Kind::Float, -0.0},
        {"5e-324", Kind::Float, 5e-324},
        {"1.7976931348623157e308", Kind::Float, 1.7976931348623157e308},
        {"0e999999999999", Kind::Float, 0},
    };
    for (const auto& c : cases) {
        auto v = parse(c.text);
        ASSERT_TRUE(v) << c.text << ": " << v.error().to_string();
        EXPECT_EQ(v->kind(), c.kind) << c.text;
        EXPECT_EQ(v->to_double(), c.value) << c.text;
        // -0.0 == 0.0 holds, so the comparison above cannot see a lost sign.
        EXPECT_EQ(std::signbit(v->to_double()), std::signbit(c.value)) << c.text;
    }
    // Checked as integers because doubles are too coarse here: 18446744073709551615 and
    // 18446744073709551616 round to the same double.
    EXPECT_EQ(parse("-9223372036854775808")->as_int(), INT64_MIN);
    EXPECT_EQ(parse("18446744073709551615")->as_uint(), UINT64_MAX);
}

TEST(ReaderTest, ObjectsKeepTheLastOfRepeatedKeysInKeyOrder) {
    // The later value replaces the earlier one whole, even across kinds: the object under "a"
    // becomes a string and nothing is merged.
    auto v = parse(R"({"b":1,"a":{"x":1},"b":[2],"a":"last"})");
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, Value(Object{{"a", Value("last")}, {"b", Value(Array{Value(2)})}}));
    EXPECT_EQ(v->as_object().begin()->first, "a");
}

TEST(ReaderTest, StringsDecode) {
    const std::pair<const char*, std::string> cases[] = {
        {R"("a\"b\\c\/d\b\f\n\r\t")", "a\"b\\c/d\b\f\n\r\t"},
        {R"("\u0000")", std::string(1, '\0')},
        {R"("\u00e9\u20AC")", "\xc3\xa9\xe2\x82\xac"},
        {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
        {"\"\xf0\x9f\x98\x80 \xc3\xa9 \x7f\"", "\xf0\x9f\x98\x80 \xc3\xa9 \x7f"},
        {R"("")", ""},
    };
    for (const auto& [text, expected] : cases) {
        auto v = parse(text);
        ASSERT_TRUE(v) << text;
        EXPECT_EQ(v->as_string(), expected) << text;
    }
}

// Form feed and vertical tab count as space for isspace but not for JSON, so the error depends on
// whether they stand before or after the value.
TEST(ReaderTest, WhitespaceIsOnlyTheFourJsonBytes) {
    EXPECT_TRUE(parse(" \t\r\n[ 1 , { \"a\" : null } ] \n"));
    EXPECT_EQ(parse("\f1").error().message, "expected value");
    EXPECT_EQ(parse("1\v").error().message, "trailing characters");
}

// The limit counts code points, not bytes: two from "h\xc3\xa9llo" are three bytes, and a
// four-byte character is never split. A limit beyond the end returns the whole text.
TEST(ReaderTest, TakeChars) {
    EXPECT_EQ(take_chars("h\xc3\xa9llo", 2), "h\xc3\xa9");
    EXPECT_EQ(take_chars("ab", 7), "ab");
    EXPECT_EQ(take_chars("abc", 0), "");
    EXPECT_EQ(take_chars("\xf0\x9f\x98\x80x", 1), "\xf0\x9f\x98\x80");
    EXPECT_EQ(take_chars("0123456789abcdef", 7), "0123456");
}

}  // namespace
}  // namespace quellorn::json
