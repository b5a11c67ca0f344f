// Fuzzes the JSON reader and the typed text road. For every input:
//  - nothing crashes, leaks or invokes undefined behaviour;
//  - an error names a position inside the text;
//  - what parses is written (compact and pretty) and read back to an equal value;
//  - accept/reject and the values read agree with nlohmann-json, outside the
//    known differences listed in nlohmann_oracle.hpp (nesting limit, "-0",
//    byte-order mark);
//  - a record that reads on the text road reads the same on the value road
//    (the text road is the stricter: it refuses repeated members).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "json/decode.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"
#include "nlohmann_oracle.hpp"
#include "test_records.hpp"

namespace {

using namespace quellorn;

[[noreturn]] void fail(const char* what, std::string_view text) {
    std::fprintf(stderr, "%s\ninput: %.*s\n", what, static_cast<int>(text.size()), text.data());
    std::abort();
}

void check_position(const json::ParseError& e, std::string_view text) {
    std::size_t line = 1, line_length = 0;
    for (char c : text) {
        if (c == '\n') {
            if (line == e.line) break;
            ++line;
            line_length = 0;
        } else if (line == e.line) {
            ++line_length;
        }
    }
    if (e.line < 1 || e.line > line || e.column > line_length + 1) fail("error position outside the text", text);
}

void check_round_trip(const json::Value& v, std::string_view text) {
    auto compact = json::parse(json::to_string(v));
    if (!compact || !(*compact == v)) fail("compact output does not read back to the same value", text);
    auto pretty = json::parse(json::to_pretty_string(v));
    if (!pretty || !(*pretty == v)) fail("pretty output does not read back to the same value", text);
}

template <class T>
void check_roads_agree(std::string_view text, const std::expected<json::Value, json::ParseError>& value) {
    auto from_text = json::read_text<T>(text);
    if (!from_text) {
        check_position(from_text.error(), text);
        return;
    }
    if (!value) fail("the text road read a record from text that does not parse", text);
    auto from_value = json::decode<T>(*value);
    if (!from_value || !(*from_value == *from_text)) fail("the roads read different records", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = json::parse(text);
    if (value)
        check_round_trip(*value, text);
    else
        check_position(value.error(), text);

    if (auto why = test::disagreement_with_nlohmann(text)) fail(why->c_str(), text);

    check_roads_agree<std::vector<test::Keybinding>>(text, value);
    check_roads_agree<std::vector<test::AcceptanceCriterion>>(text, value);
    check_roads_agree<test::CreateTaskInput>(text, value);
    check_roads_agree<test::SpawnOpts>(text, value);
    check_roads_agree<test::DiffOpts>(text, value);
    return 0;
}
