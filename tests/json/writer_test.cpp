// The writers: escaping, the float layout (checked against an independent
// shortest-digits formatter), compact and pretty layouts, record members.
#include "json/writer.hpp"

#include <double-conversion/double-conversion.h>
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "json/reader.hpp"
#include "test_records.hpp"

namespace quellorn::json {
namespace {

// escape_text appends to its target and adds the surrounding quotes itself, so the expected texts
// below include them.
std::string escaped(std::string_view text) {
    std::string out;
    escape_text(out, text);
    return out;
}

TEST(WriterTest, EscapesOnlyQuoteBackslashAndControlBytes) {
    // The explicit length keeps the zero byte. Built from the bare literal, the view would stop at
    // it and be empty.
    EXPECT_EQ(escaped(std::string_view("\0", 1)), R"("\u0000")");
    EXPECT_EQ(escaped("\x1f"), R"("\u001f")");
    EXPECT_EQ(escaped("\x1b"), R"("\u001b")");
    EXPECT_EQ(escaped("\x01"), R"("\u0001")");
    EXPECT_EQ(escaped("\b\t\n\f\r"), R"("\b\t\n\f\r")");
    EXPECT_EQ(escaped("tab\there \"q\" back\\slash"), R"("tab\there \"q\" back\\slash")");
    // The slash, byte 0x7f and multi-byte UTF-8 pass through unchanged. In the literal, the space
    // after each hex escape also ends it, since a following hex digit would be taken as part of
    // the same escape.
    EXPECT_EQ(escaped("a/b \xc3\xa9 \x7f \xf0\x9f\x98\x80"), "\"a/b \xc3\xa9 \x7f \xf0\x9f\x98\x80\"");
    EXPECT_EQ(escaped(""), R"("")");
    // Every control byte round-trips through the reader.
    std::string all;
    // Starts at 0, so the text holds an embedded zero byte. std::string keeps it, and the
    // comparison below covers all 32 bytes.
    for (int c = 0; c < 0x20; ++c) all += static_cast<char>(c);
    EXPECT_EQ(parse(escaped(all))->as_string(), all);
}

// Long plain runs are skipped a word at a time: a byte that needs an escape must
// be found wherever it falls within or after such a word.
TEST(WriterTest, EscapesAByteAtEveryPositionOfALongText) {
    // For eight-byte words, 26 letters make three full words and a tail of two, so the positions
    // cover the inside of a word, both of its edges and the remainder.
    const std::string filler = "abcdefghijklmnopqrstuvwxyz";
    for (std::size_t at = 0; at < filler.size(); ++at) {
        // The counter is an int because a char could not reach 0x100 to end the loop. Bytes from
        // 0x80 up are not valid UTF-8 between ASCII letters, so they are only compared as written
        // and never parsed back.
        for (int c = 0; c < 0x100; ++c) {
            std::string text = filler;
            text[at] = static_cast<char>(c);
            const std::string out = escaped(text);
            const bool needs_escape = c < 0x20 || c == '"' || c == '\\';
            if (!needs_escape) {
                EXPECT_EQ(out, '"' + text + '"') << "byte " << c << " at " << at;
                continue;
            }
            EXPECT_GT(out.size(), text.size() + 2) << "byte " << c << " at " << at;
            auto back = parse(out);
            ASSERT_TRUE(back.has_value()) << "byte " << c << " at " << at;
            EXPECT_EQ(back->as_string(), text) << "byte " << c << " at " << at;
        }
    }
}

TEST(WriterTest, FloatLayout) {
    // The cases sit on both sides of each switch of notation: 1e-5 is plain and
    // 9.999999999999999e-6 is not, 9999999999999998.0 is plain and 1e16 is not. The sign of zero
    // is kept, and NaN and the infinities become null because JSON has no number for them.
    const std::pair<double, const char*> cases[] = {
        {1024.0, "1024.0"},
        {0.5, "0.5"},
        {1e16, "1e+16"},
        {1e-6, "1e-6"},
        {1e-5, "0.00001"},
        {0.00001234, "0.00001234"},
        {9.999999999999999e-6, "9.999999999999999e-6"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {100.0, "100.0"},
        {12.5, "12.5"},
        {0.00125, "0.00125"},
        {1.5e-7, "1.5e-7"},
        {1e15, "1000000000000000.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {123456789012345680.0, "1.2345678901234568e+17"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-2.5, "-2.5"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {5e-324, "5e-324"},
        {-1e-300, "-1e-300"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& [d, text] : cases) EXPECT_EQ(format_f64(d), text) << text;
}

// double-conversion with the same layout: shortest digits, plain notation for
// 1e-5 <= |d| < 1e16, ".0" on whole numbers, "e+" / "e-" without padding.
std::string oracle_format(double d) {
    // Plain notation applies while the decimal exponent is at least -5 and below 16, so 1e-5 stays
    // plain and 1e16 does not. The trailing-zero flag works only together with the trailing-point
    // flag, turning 1024 into "1024.0". The two final zeros concern precision mode, which
    // ToShortest does not use. The converter is static so that it is built once for the whole
    // loop.
    static const double_conversion::DoubleToStringConverter converter(
        double_conversion::DoubleToStringConverter::EMIT_POSITIVE_EXPONENT_SIGN |
            double_conversion::DoubleToStringConverter::EMIT_TRAILING_DECIMAL_POINT |
            double_conversion::DoubleToStringConverter::EMIT_TRAILING_ZERO_AFTER_POINT,
        "null",
        "null",
        'e',
        -5,
        16,
        0,
        0);
    // The longest results take 24 characters, for example a sign, "0.0000" and 17 digits, so 64
    // leaves ample room for the terminator.
    char buf[64];
    double_conversion::StringBuilder builder(buf, sizeof buf);
    converter.ToShortest(d, &builder);
    // Finalize ends the text and returns a pointer into buf. The std::string return value copies
    // it before buf goes out of scope.
    return builder.Finalize();
}

TEST(WriterTest, FloatLayoutAgreesWithAnIndependentFormatter) {
    // A fixed seed makes the random bit patterns the same on each run, so a failure can be met
    // again.
    std::mt19937_64 random(20240611);
    // The range reaches past what a double can hold on both sides: 1e-330 becomes 0 and 1e310
    // becomes infinity, which is skipped below.
    std::uniform_int_distribution<int> exponent(-330, 310);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    for (int i = 0; i < 400'000; ++i) {
        double d;
        if (i % 2 == 0) {
            // Any bit pattern: covers subnormals and every exponent evenly.
            d = std::bit_cast<double>(random());
        } else {
            d = mantissa(random) * std::pow(10.0, exponent(random));
            // i is odd in this branch, so this rounds one iteration in six, those where i % 6 is
            // 3. Values below one half become 0.
            if (i % 3 == 0) d = std::round(d);  // whole numbers
        }
        // Random bits with all exponent bits set are NaN or an infinity. They are written as null,
        // which could not be read back as a number.
        if (!std::isfinite(d)) continue;
        const std::string ours = format_f64(d);
        ASSERT_EQ(ours, oracle_format(d)) << std::bit_cast<std::uint64_t>(d);
        // And it reads back to the same bits.
        double back = 0;
        std::from_chars(ours.data(), ours.data() + ours.size(), back);
        // Comparing bits instead of values keeps -0.0 apart from 0.0, which == treats as equal.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(d)) << ours;
    }
}

TEST(WriterTest, ValuesCompactWithMembersInKeyOrder) {
    // version is set before root, yet root is written first: a Value object orders its members by
    // key, not by insertion.
    Value layout = Object{};
    layout.set("version", 1);
    layout.set("root", Object{{"kind", Value("pane")}});
    EXPECT_EQ(to_string(layout), R"({"root":{"kind":"pane"},"version":1})");
    EXPECT_EQ(to_string(Value(Array{})), "[]");
    EXPECT_EQ(to_string(Value(Object{})), "{}");
    // UINT64_MAX does not fit a signed 64-bit integer, so this also shows that unsigned values
    // keep their own kind. The double 2.0 keeps its ".0" and stays distinct from the integer 2.
    EXPECT_EQ(to_string(Value(Array{Value(), Value(true), Value(-3), Value(UINT64_MAX), Value(2.0), Value("s")})),
              R"([null,true,-3,18446744073709551615,2.0,"s"])");
    EXPECT_EQ(to_string(Value(INT64_MIN)), "-9223372036854775808");
}

TEST(WriterTest, PrettyLayout) {
    // The input has b before a, and an empty list two levels down, to show that sorting and the
    // closed form of empty containers hold in the pretty layout as well.
    auto v = parse(R"({"b":[1,{"c":[]}],"a":{},"d":"x"})");
    ASSERT_TRUE(v);
    EXPECT_EQ(to_pretty_string(*v),
              "{\n"
              "  \"a\": {},\n"
              "  \"b\": [\n"
              "    1,\n"
              "    {\n"
              "      \"c\": []\n"
              "    }\n"
              "  ],\n"
              "  \"d\": \"x\"\n"
              "}");
    EXPECT_EQ(to_pretty_string(Value(Array{})), "[]");
    EXPECT_EQ(to_pretty_string(Value(7)), "7");
}

TEST(WriterTest, KeybindingsFileLayout) {
    using test::Keybinding;
    const std::vector<Keybinding> bindings = {{"b1", "palette.open", "Mod+K", std::nullopt},
                                              {"b2", "git.stage", "Mod+Shift+G", "editor"}};
    std::string file;
    // Members keep the order of Keybinding's write_json, id before command before chord, and are
    // not sorted as those of a Value are.
    write_list(file, bindings, Layout::indented());
    EXPECT_EQ(file,
              "[\n"
              "  {\n"
              "    \"id\": \"b1\",\n"
              "    \"command\": \"palette.open\",\n"
              "    \"chord\": \"Mod+K\"\n"
              "  },\n"
              "  {\n"
              "    \"id\": \"b2\",\n"
              "    \"command\": \"git.stage\",\n"
              "    \"chord\": \"Mod+Shift+G\",\n"
              "    \"when\": \"editor\"\n"
              "  }\n"
              "]");
    std::string empty;
    // An empty list stays on one line even when indented.
    write_list(empty, std::vector<Keybinding>{}, Layout::indented());
    EXPECT_EQ(empty, "[]");

    std::string compact;
    write_list(compact, bindings);
    EXPECT_EQ(compact,
              R"([{"id":"b1","command":"palette.open","chord":"Mod+K"},)"
              R"({"id":"b2","command":"git.stage","chord":"Mod+Shift+G","when":"editor"}])");
    // What is written reads back.
    auto back = read_text<std::vector<Keybinding>>(file);
    ASSERT_TRUE(back) << back.error().to_string();
    EXPECT_EQ(*back, bindings);
}

TEST(WriterTest, ObjectWriterMembers) {
    std::string out;
    ObjectWriter w(out);
    // Covers the member types one after the other. NaN and an empty optional passed to field give
    // null, while the empty optional passed to field_if leaves neither a name nor a stray comma.
    // The nested Value again sorts z and y.
    w.field("s", "text")
        .field("b", false)
        .field("i", std::int64_t{-5})
        .field("u", std::uint64_t{5})
        .field("i32", -7)
        .field("u32", std::uint32_t{7})
        .field("f", 1024.0)
        .field("nan", std::nan(""))
        .field("none", std::optional<std::string>())
        .field("some", std::optional<std::int64_t>(3))
        .field_if("left_out", std::optional<std::string>())
        .field_if("kept", std::optional<std::string>("k"))
        .field("list", std::vector<std::string>{"a", "b"})
        .field("value", Value(Object{{"z", Value(1)}, {"y", Value()}}))
        .field("criteria", std::vector<test::AcceptanceCriterion>{{"a", false}, {"b", true}});
    // raw_field writes the name and returns the output string. The caller must then append exactly
    // one complete JSON value, because nothing checks it.
    w.raw_field("raw") += "[]";
    // end writes the closing brace, so out is not complete JSON before this call.
    w.end();
    EXPECT_EQ(out,
              R"({"s":"text","b":false,"i":-5,"u":5,"i32":-7,"u32":7,"f":1024.0,"nan":null,"none":null,)"
              R"("some":3,"kept":"k","list":["a","b"],"value":{"y":null,"z":1},)"
              R"("criteria":[{"text":"a","done":false},{"text":"b","done":true}],"raw":[]})");
    std::string empty;
    ObjectWriter(empty).end();
    EXPECT_EQ(empty, "{}");
}

TEST(WriterTest, EnumerationMembersAsNames) {
    std::string out;
    ObjectWriter w(out);
    w.field("from", test::DiffSide::Index);
    w.end();
    EXPECT_EQ(out, R"({"from":"index"})");
}

TEST(WriterTest, ParsedValuesWriteBackAndReadEqual) {
    const char* texts[] = {
        R"({"a":[1,-2,3.5,1e300,-0.0,null,true,false,"\u0001\u00e9"],"b":{"c":{}}})",
        R"([18446744073709551615,-9223372036854775808,5e-324,0.1])",
        R"("\ud83d\ude00")",
    };
    for (const char* text : texts) {
        auto v = parse(text);
        ASSERT_TRUE(v);
        auto again = parse(to_string(*v));
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *v) << text;
        EXPECT_EQ(*parse(to_pretty_string(*v)), *v) << text;
    }
}

}  // namespace
}  // namespace quellorn::json
