/*
 * Builds the error texts for JSON decoding and holds the non-template half of the codecs that the
 * header templates call. The text builders only assemble strings; where an error needs a position,
 * the text road wraps the finished string with the reader's error(). Integer codecs pass their
 * bounds and width name to the two range checkers here, then narrow the result without a further
 * check. Nothing here keeps state between calls, but the text-road functions advance the reader
 * they are given.
 */
#include "json/decode.hpp"

#include "json/writer.hpp"

namespace quellorn::json {

std::string describe_unexpected(const Value& v) {
    switch (v.kind()) {
        case Kind::Null: return "null";
        case Kind::Bool: return v.as_bool() ? "boolean `true`" : "boolean `false`";
        case Kind::UInt: return "integer `" + std::to_string(v.as_uint()) + "`";
        case Kind::Int: return "integer `" + std::to_string(v.as_int()) + "`";
        case Kind::Float: return "floating point `" + format_f64(v.as_float()) + "`";
        case Kind::String: {
            // escape_text appends to s, so the prefix has to be in place before the call.
            std::string s = "string ";
            escape_text(s, v.as_string());
            return s;
        }
        case Kind::Array: return "sequence";
        case Kind::Object: return "map";
    }
    return {};
}

std::string invalid_type_described(std::string_view unexpected, std::string_view expected) {
    std::string s = "invalid type: ";
    s.append(unexpected).append(", expected ").append(expected);
    return s;
}

std::string invalid_type(const Value& found, std::string_view expected) {
    return invalid_type_described(describe_unexpected(found), expected);
}

// For a value of an acceptable kind but unusable content, such as an integer out of range or an
// enumeration object without exactly one key; a wrong kind goes to invalid_type.
std::string invalid_value(const Value& found, std::string_view expected) {
    std::string s = "invalid value: ";
    s.append(describe_unexpected(found)).append(", expected ").append(expected);
    return s;
}

// For a record array that ends early, count is the index of the first required element not found,
// which equals the number present: two elements give "invalid length 2".
std::string invalid_length(std::size_t count, std::string_view expected) {
    std::string s = "invalid length " + std::to_string(count) + ", expected ";
    s.append(expected);
    return s;
}

std::string missing_field(std::string_view name) {
    std::string s = "missing field `";
    s.append(name).append("`");
    return s;
}

std::string duplicate_field(std::string_view name) {
    std::string s = "duplicate field `";
    s.append(name).append("`");
    return s;
}

std::string unknown_variant(std::string_view name, std::span<const std::string_view> choices) {
    std::string s = "unknown variant `";
    s.append(name).append("`, expected ");
    if (choices.size() > 2) s += "one of ";
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (i > 0) s += choices.size() == 2 ? " or " : ", ";
        s.append("`").append(choices[i]).append("`");
    }
    return s;
}

// count is the record's full member count, not the number of elements found.
std::string positional_expectation(std::string_view record, std::size_t count) {
    std::string s = "struct ";
    s.append(record).append(" with ").append(std::to_string(count)).append(count == 1 ? " element" : " elements");
    return s;
}

namespace detail {

ParseError text_invalid_type(TextReader& r, std::string_view expected) {
    switch (r.peek()) {
        case -1: return r.peek_error("EOF while parsing a value");
        case '[': return r.error(invalid_type_described("sequence", expected));
        case '{': return r.error(invalid_type_described("map", expected));
        default: break;
    }
    auto v = r.read_value();
    if (!v) return std::move(v.error());
    return r.error(invalid_type(*v, expected));
}

// max is inclusive, and callers rely on it when they cast down. For u8, 255 passes, 256 is an
// invalid value, and 5.0 is an invalid type because floats are not converted.
std::expected<std::uint64_t, std::string> unsigned_from_value(const Value& v, std::uint64_t max,
                                                              std::string_view width) {
    switch (v.kind()) {
        case Kind::UInt:
            if (v.as_uint() <= max) return v.as_uint();
            return std::unexpected(invalid_value(v, width));
        case Kind::Int:  // always negative
            return std::unexpected(invalid_value(v, width));
        default: return std::unexpected(invalid_type(v, width));
    }
}

std::expected<std::int64_t, std::string> signed_from_value(const Value& v, std::int64_t min, std::int64_t max,
                                                           std::string_view width) {
    switch (v.kind()) {
        case Kind::UInt:
            // The cast keeps the comparison unsigned and needs max to be non-negative; anything
            // that passes then fits std::int64_t. For i32, 3000000000 exceeds 2147483647 and is
            // refused.
            if (v.as_uint() <= static_cast<std::uint64_t>(max)) return static_cast<std::int64_t>(v.as_uint());
            return std::unexpected(invalid_value(v, width));
        case Kind::Int:
            // Only min is checked, since an Int is negative and so cannot exceed a non-negative
            // max.
            if (v.as_int() >= min) return v.as_int();
            return std::unexpected(invalid_value(v, width));
        default: return std::unexpected(invalid_type(v, width));
    }
}

}  // namespace detail

std::expected<std::string, std::string> Codec<std::string>::from_value(const Value& v) {
    if (v.is_string()) return v.as_string();
    return std::unexpected(invalid_type(v, expecting()));
}

std::expected<std::string, ParseError> Codec<std::string>::from_text(TextReader& r) {
    // Reads the string straight from the text, without building a Value first as scalar_from_text
    // does.
    if (r.peek() == '"') return r.read_string();
    return std::unexpected(detail::text_invalid_type(r, expecting()));
}

std::expected<bool, std::string> Codec<bool>::from_value(const Value& v) {
    if (v.is_bool()) return v.as_bool();
    return std::unexpected(invalid_type(v, expecting()));
}

std::expected<double, std::string> Codec<double>::from_value(const Value& v) {
    if (v.is_number()) return v.to_double();
    return std::unexpected(invalid_type(v, expecting()));
}

}  // namespace quellorn::json
