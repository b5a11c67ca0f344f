#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/error_reporting/json_text.hpp"
#include "util/utf8.hpp"

namespace quellorn::platform::error_reporting {
namespace {

using util::is_valid_utf8;

TEST(JsonTextTest, EscapesStringsIntoValidJson) {
    struct Case {
        std::string input;
        std::string expected;  // the text the JSON string decodes to
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"quote \" backslash \\ slash /", "quote \" backslash \\ slash /"},
        {"line\nreturn\rtab\tnul" + std::string(1, '\0') + "bell\x07" + "del\x7f", "line\nreturn\rtab\tnul" + std::string(1, '\0') + "bell\x07" + "del\x7f"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        // Malformed UTF-8 (stray continuation, cut sequence, overlong, surrogate) turns into U+FFFD.
        {"a\x80z", "a\xEF\xBF\xBDz"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"over\xC0\xAF", "over\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"sur\xED\xA0\x80", "sur\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        std::string out;
        append_json_string(out, c.input);
        EXPECT_TRUE(is_valid_utf8(out));
        EXPECT_EQ(nlohmann::json::parse(out).get<std::string>(), c.expected);
    }
}

TEST(JsonTextTest, WriterPlacesCommasInNestedContainers) {
    JsonWriter json;
    json.begin_object().member("a", "x").key("list").begin_array();
    json.value(std::int64_t{1}).begin_object().member("b", true).end_object().value(std::int64_t{-2});
    json.end_array().key("addr").address(0x7f00ab).key("empty").begin_object().end_object().end_object();
    EXPECT_EQ(json.text(), R"({"a":"x","list":[1,{"b":true},-2],"addr":"0x7f00ab","empty":{}})");
}

TEST(Utf8Test, TellsValidFromInvalid) {
    EXPECT_TRUE(is_valid_utf8(""));
    EXPECT_TRUE(is_valid_utf8("https://k@h/1"));
    EXPECT_TRUE(is_valid_utf8("\xF4\x8F\xBF\xBF"));   // U+10FFFF
    EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // above U+10FFFF
    EXPECT_FALSE(is_valid_utf8("\xFF\xFE"));
    EXPECT_FALSE(is_valid_utf8("\xE0\x80\x80"));      // overlong
}

}  // namespace
}  // namespace quellorn::platform::error_reporting
