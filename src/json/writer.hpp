// Writing JSON text. Everything the backend sends goes through these writers,
// and the user interface checks the text byte for byte, so the layout is fixed:
//  - texts escape only '"', '\' and the bytes 0x00-0x1F (\b \t \n \f \r, else
//    \u00xx in lower case); '/', 0x7F and non-ASCII bytes are copied as they are;
//  - floats use the shortest digits that read back to the same double: plain
//    notation when the exponent E of the first digit is -5 <= E <= 15 (whole
//    numbers get ".0"), otherwise d.ddde+E / d.ddde-E; NaN and infinities are null;
//  - compact output has no whitespace at all; pretty output indents by two
//    spaces, puts one member or element per line, writes empty containers as
//    {} and [], and never ends with a newline.
//
// Records are written member by member in their declaration order with an
// ObjectWriter; a record type makes itself writable anywhere (as a field, in a
// list) by declaring, next to the type,
//     void write_json(std::string& out, const T& value);
// or, when it must also be written with indentation,
//     void write_json(std::string& out, const T& value, json::Layout layout = {});
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/describe.hpp"
#include "json/value.hpp"

namespace quellorn::json {

// Compact, or pretty with `depth` containers open around the value being written.
struct Layout {
    bool pretty = false;
    int depth = 0;

    static constexpr Layout compact() { return {}; }
    static constexpr Layout indented(int depth = 0) { return {true, depth}; }
    constexpr Layout inner() const { return {pretty, depth + 1}; }
};

void escape_text(std::string& out, std::string_view text);  // with the quotes
void write_f64(std::string& out, double d);
std::string format_f64(double d);
void write_u64(std::string& out, std::uint64_t n);
void write_i64(std::string& out, std::int64_t n);

// A value; objects come out with their members in key order.
void write_value(std::string& out, const Value& v, Layout layout = {});
std::string to_string(const Value& v);         // compact
std::string to_pretty_string(const Value& v);  // two-space indentation

template <class T>
concept JsonWritable = requires(std::string& out, const T& v) {
    write_json(out, v);
};

namespace detail {
// Writes a writable item, indented when its type knows how to.
template <class T>
void write_item(std::string& out, const T& item, Layout layout) {
    if constexpr (requires { write_json(out, item, layout); })
        write_json(out, item, layout);
    else
        write_json(out, item);
}
void begin_entry(std::string& out, bool& first, Layout layout);
void close_container(std::string& out, bool first, Layout layout, char bracket);
}  // namespace detail

// Writes one object: "{" on construction, then members in call order, "}" on end().
class ObjectWriter {
public:
    explicit ObjectWriter(std::string& out, Layout layout = {});
    ObjectWriter(const ObjectWriter&) = delete;
    ObjectWriter& operator=(const ObjectWriter&) = delete;

    ObjectWriter& field(std::string_view key, std::string_view v);
    ObjectWriter& field(std::string_view key, const char* v) { return field(key, std::string_view(v)); }
    ObjectWriter& field(std::string_view key, const std::string& v) { return field(key, std::string_view(v)); }
    ObjectWriter& field(std::string_view key, bool v);
    ObjectWriter& field(std::string_view key, std::int64_t v);
    ObjectWriter& field(std::string_view key, std::uint64_t v);
    ObjectWriter& field(std::string_view key, std::int32_t v) { return field(key, std::int64_t{v}); }
    ObjectWriter& field(std::string_view key, std::uint32_t v) { return field(key, std::uint64_t{v}); }
    ObjectWriter& field(std::string_view key, double v);
    ObjectWriter& field(std::string_view key, std::nullptr_t);
    ObjectWriter& field(std::string_view key, const Value& v);
    ObjectWriter& field(std::string_view key, const std::vector<std::string>& v);

    // An absent value is written as null.
    template <class T>
    ObjectWriter& field(std::string_view key, const std::optional<T>& v) {
        return v ? field(key, *v) : field(key, nullptr);
    }
    // An absent value leaves the member out entirely.
    template <class T>
    ObjectWriter& field_if(std::string_view key, const std::optional<T>& v) {
        return v ? field(key, *v) : *this;
    }
    // A value of an enumeration, as its name.
    template <Enumeration E>
    ObjectWriter& field(std::string_view key, E v) {
        return field(key, name_of(v));
    }
    // A nested record, or a list of them.
    template <JsonWritable T>
    ObjectWriter& field(std::string_view key, const T& v) {
        detail::write_item(raw_field(key), v, layout_.inner());
        return *this;
    }
    template <JsonWritable T>
    ObjectWriter& field(std::string_view key, const std::vector<T>& v);

    // Writes the separator and the key; the caller then writes the value
    // (at inner_layout() when it is a container).
    std::string& raw_field(std::string_view key);
    Layout inner_layout() const { return layout_.inner(); }

    void end();

private:
    std::string& out_;
    Layout layout_;
    bool first_ = true;
};

// Writes one array: "[" on construction, "]" on end().
class ArrayWriter {
public:
    explicit ArrayWriter(std::string& out, Layout layout = {});
    ArrayWriter(const ArrayWriter&) = delete;
    ArrayWriter& operator=(const ArrayWriter&) = delete;

    // Writes the separator; the caller then writes the element (at inner_layout()).
    std::string& element();
    Layout inner_layout() const { return layout_.inner(); }
    void end();

private:
    std::string& out_;
    Layout layout_;
    bool first_ = true;
};

// Writes a list as an array, each item by write_item(out, item) or
// write_item(out, item, layout) (the latter when it accepts a Layout).
template <class Range, class Fn>
void write_list(std::string& out, const Range& items, Fn&& write_item, Layout layout = {}) {
    ArrayWriter list(out, layout);
    for (const auto& item : items) {
        std::string& o = list.element();
        if constexpr (requires { write_item(o, item, layout); })
            write_item(o, item, list.inner_layout());
        else
            write_item(o, item);
    }
    list.end();
}

// Writes a list of writable records (write_json found next to the record type).
template <class Range>
void write_list(std::string& out, const Range& items, Layout layout = {}) {
    write_list(
        out, items, [](std::string& o, const auto& item, Layout l) { detail::write_item(o, item, l); }, layout);
}

template <JsonWritable T>
ObjectWriter& ObjectWriter::field(std::string_view key, const std::vector<T>& v) {
    write_list(raw_field(key), v, layout_.inner());
    return *this;
}

}  // namespace quellorn::json
