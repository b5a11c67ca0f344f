// Our reader against nlohmann-json on generated documents and on broken
// copies of them: both must accept and refuse the same texts and read the same
// values, outside the differences listed in nlohmann_oracle.hpp.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "json/reader.hpp"
#include "json/writer.hpp"
#include "nlohmann_oracle.hpp"

namespace quellorn::test {
namespace {

// Makes pseudo-random JSON texts and runs the reader over them. document() grows one string
// through the recursive value(), which calls number(), text() and space() for the pieces. Each
// choice goes through pick() and one shared engine, so an added or moved draw changes the texts
// that follow. The first test damages three texts in four with mutate() and compares two readers;
// the second leaves them whole and checks a round trip through the writer.
class DocumentGenerator {
public:
    // Valid documents leave out numbers out of range.
    DocumentGenerator(std::uint64_t seed, bool valid) : random_(seed), valid_(valid) {}

    std::string document() {
        std::string out;
        value(out, 0);
        return out;
    }

    // A copy of `text` with one random edit: a byte removed, inserted or replaced, or the end cut off.
    std::string mutate(std::string text) {
        // No NUL here: it would end this view early, and the comparison leaves out texts that hold
        // one.
        static constexpr std::string_view kBytes = "{}[],:\"\\0123456789-+.eEtrufalsn \n\x01\x7f\xc3\xa9\xff\xed";
        // One position past the last byte is allowed, so an insertion can append, and an empty
        // text still gives pick() a range of one.
        const std::size_t at = pick(text.size() + 1);
        const char byte = kBytes[pick(kBytes.size())];
        switch (pick(4)) {
            case 0:
                if (at < text.size()) text.erase(at, 1);
                break;
            case 1: text.insert(at, 1, byte); break;
            case 2:
                // At the end position there is no byte to replace, and writing a non-NUL through
                // text[size()] is undefined.
                if (at < text.size()) text[at] = byte;
                break;
            default: text.resize(at); break;
        }
        return text;
    }

private:
    // n must be at least 1: both bounds are inclusive, and n - 1 would wrap round for 0.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

    void space(std::string& out) {
        static constexpr std::string_view kSpaces[] = {"", "", "", " ", "\n", "\t", "\r\n  "};
        out += kSpaces[pick(std::size(kSpaces))];
    }

    // Containers open only at depths 0 to 4; from depth 5 pick(4) leaves just literals, numbers
    // and strings. That ends the recursion and keeps a document to five nested containers, far
    // below the reader's limit. Spaces go on both sides here, so callers add none around a value.
    void value(std::string& out, int depth) {
        space(out);
        switch (pick(depth > 4 ? 4 : 6)) {
            case 0: out += std::array<std::string_view, 3>{"null", "true", "false"}[pick(3)]; break;
            case 1: number(out); break;
            case 2:
            case 3: text(out); break;
            case 4: {
                out += '[';
                const std::size_t n = pick(5);
                for (std::size_t i = 0; i < n; ++i) {
                    if (i > 0) out += ',';
                    value(out, depth + 1);
                }
                space(out);
                out += ']';
                break;
            }
            default: {
                out += '{';
                const std::size_t n = pick(5);
                for (std::size_t i = 0; i < n; ++i) {
                    if (i > 0) out += ',';
                    // Unlike value(), text() adds no space of its own, so the key needs it on both
                    // sides.
                    space(out);
                    text(out);  // keys repeat often: the alphabet is small
                    space(out);
                    out += ':';
                    value(out, depth + 1);
                }
                space(out);
                out += '}';
            }
        }
        space(out);
    }

    void number(std::string& out) {
        static constexpr std::string_view kNumbers[] = {"0",
                                                        "-0",
                                                        "7",
                                                        "-12",
                                                        "18446744073709551615",
                                                        "18446744073709551616",
                                                        "-9223372036854775808",
                                                        "-9223372036854775809",
                                                        "1.5",
                                                        "-0.0",
                                                        "1e2",
                                                        "2E-3",
                                                        "1e400",
                                                        "1e-400",
                                                        "123456789012345678901234567890",
                                                        "0.1",
                                                        "5e-324",
                                                        "1.7976931348623157e308",
                                                        "-1.25e+10"};
        std::string_view n = kNumbers[pick(std::size(kNumbers))];
        // 1e400 overflows a double and is refused, while 1e-400 may stay because it reads as zero.
        if (valid_ && n == "1e400") n = "1e40";
        out += n;
    }

    void text(std::string& out) {
        // Each piece is valid by itself, so any sequence makes a valid string; the surrogate pair
        // is one piece for that reason. The same character appears raw and escaped, so keys
        // spelled differently can still be equal once decoded.
        static constexpr std::string_view kPieces[] = {"a",
                                                       "b",
                                                       "\\n",
                                                       "\\\"",
                                                       "\\\\",
                                                       "\\/",
                                                       "\\u00e9",
                                                       "\\u0000",
                                                       "\xc3\xa9",
                                                       "\xf0\x9f\x98\x80",
                                                       "\\ud83d\\ude00",
                                                       " ",
                                                       "\\t"};
        out += '"';
        const std::size_t n = pick(4);
        for (std::size_t i = 0; i < n; ++i) out += kPieces[pick(std::size(kPieces))];
        out += '"';
    }

    std::mt19937_64 random_;
    bool valid_;
};

// Document i gets i % 4 edits, each applied to the result of the last, so every fourth one stays
// as generated. Even those can be refused, since 1e400 is allowed here.
TEST(OracleTest, AgreesWithNlohmannOnGeneratedAndBrokenDocuments) {
    DocumentGenerator generate(7, false);
    int accepted = 0, refused = 0;
    for (int i = 0; i < 20'000; ++i) {
        std::string text = generate.document();
        for (int edits = 0; edits < i % 4; ++edits) text = generate.mutate(std::move(text));
        const auto why = disagreement_with_nlohmann(text);
        ASSERT_FALSE(why) << *why << "\n" << text;
        (json::parse(text) ? accepted : refused)++;
    }
    // Both branches were exercised.
    EXPECT_GT(accepted, 5'000);
    // Without these floors, a generator that drifted to nearly all valid or all broken texts would
    // still pass.
    EXPECT_GT(refused, 5'000);
}

// Compares values, not texts, because spacing, escape spelling and repeated keys of the source do
// not survive parsing.
TEST(OracleTest, WhatParsesWritesBackToTheSameValue) {
    DocumentGenerator generate(11, true);
    for (int i = 0; i < 5'000; ++i) {
        const std::string text = generate.document();
        const auto v = json::parse(text);
        ASSERT_TRUE(v) << text;
        const auto again = json::parse(json::to_string(*v));
        ASSERT_TRUE(again) << json::to_string(*v);
        ASSERT_EQ(*again, *v) << text;
    }
}

}  // namespace
}  // namespace quellorn::test
