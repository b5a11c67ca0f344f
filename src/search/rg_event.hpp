// One line of ripgrep's JSON output, read into the few records the search
// uses: where a file begins and ends, and its match and context lines. Read on
// the text road: only whitespace may follow the value; a line that does not
// read gives the reading error with its position, and the search skips it.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/decode.hpp"
#include "json/describe.hpp"
#include "json/reader.hpp"

namespace quellorn::search {

// A text as ripgrep gives it: {"text": ...}, or {"bytes": ...} (base64) for data
// that is not UTF-8. The bytes form is kept as it came and never decoded.
struct TextOrBytes {
    bool is_text = true;
    std::string value;
};

struct BeginData {
    TextOrBytes path;
};
struct EndData {
    TextOrBytes path;
};
struct ContextData {
    TextOrBytes path;
    TextOrBytes lines;
    std::uint64_t line_number = 0;
};
struct Submatch {
    json::Usize start;  // byte offsets into the text of `lines`
    json::Usize end;
};
struct MatchData {
    TextOrBytes path;
    TextOrBytes lines;
    std::uint64_t line_number = 0;
    std::vector<Submatch> submatches;
};
struct SummaryData {};  // read over, whatever it holds

inline auto json_record(json::Tag<BeginData>) {
    return json::record("BeginData", json::required("path", &BeginData::path));
}
inline auto json_record(json::Tag<EndData>) { return json::record("EndData", json::required("path", &EndData::path)); }
inline auto json_record(json::Tag<ContextData>) {
    using T = ContextData;
    return json::record("ContextData", json::required("path", &T::path), json::required("lines", &T::lines),
                        json::required("line_number", &T::line_number));
}
inline auto json_record(json::Tag<Submatch>) {
    return json::record("Submatch", json::required("start", &Submatch::start), json::required("end", &Submatch::end));
}
inline auto json_record(json::Tag<MatchData>) {
    using T = MatchData;
    return json::record("MatchData", json::required("path", &T::path), json::required("lines", &T::lines),
                        json::required("line_number", &T::line_number),
                        json::required("submatches", &T::submatches));
}

// Tagged by `type` ("begin", "match", "context", "end", "summary") with the
// content in `data`, in either order; or the array [type, data].
using RgEvent = std::variant<BeginData, MatchData, ContextData, EndData, SummaryData>;

[[nodiscard]] std::expected<RgEvent, json::ParseError> rg_event_from_str(std::string_view line);

}  // namespace quellorn::search

namespace quellorn::json {

template <>
struct Codec<search::TextOrBytes> {
    static std::string_view expecting() { return "untagged enum TextOrBytes"; }
    [[nodiscard]] static std::expected<search::TextOrBytes, std::string> from_value(const Value& v);
    [[nodiscard]] static std::expected<search::TextOrBytes, ParseError> from_text(TextReader& r);
};

template <>
struct Codec<search::RgEvent> {
    static std::string_view expecting() { return "adjacently tagged enum RgEvent"; }
    [[nodiscard]] static std::expected<search::RgEvent, ParseError> from_text(TextReader& r);
};

}  // namespace quellorn::json
