/*
 * Appends JSON text to a caller's string, from a Value or entry by entry through ObjectWriter and
 * ArrayWriter. The two routes share code: write_value() uses the writers for containers, and the
 * field() overload for a Value calls write_value() again one layout level in. A writer puts out
 * its opening bracket on construction, begin_entry() uses first_ to choose the separator, and
 * end() adds the closing bracket, so it has to come after the last entry.
 */
#include "json/writer.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>

namespace quellorn::json {
namespace {

// For each byte: 0 when it is copied as it is, else the letter after the
// backslash ('u' for the \u00xx form).
constexpr std::array<char, 256> kEscape = [] {
    std::array<char, 256> t{};
    // The whole control range is filled first, so that the short forms below can replace single
    // entries.
    for (int c = 0; c < 0x20; ++c) t[c] = 'u';
    t['\b'] = 'b';
    t['\t'] = 't';
    t['\n'] = 'n';
    t['\f'] = 'f';
    t['\r'] = 'r';
    t['"'] = '"';
    t['\\'] = '\\';
    return t;
}();

// True when one of the eight bytes of `word` needs an escape: below 0x20, '"' or
// '\\'. Long texts (terminal output above all) are mostly plain, so they are
// scanned a word at a time.
constexpr bool word_needs_escape(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    const auto has_zero_byte = [](std::uint64_t w) { return ((w - kOnes) & ~w & kHighBits) != 0; };
    // Subtracting 0x20 sets the high bit of a byte below it, and ~word rules out bytes that had
    // the bit already, such as UTF-8 ones. A borrow into the next byte can mislead only when a
    // lower byte is a real hit, so the answer for the whole word holds. The XORs below turn a
    // matching byte into zero for the same kind of test.
    const bool below_space = ((word - kOnes * 0x20) & ~word & kHighBits) != 0;
    return below_space || has_zero_byte(word ^ (kOnes * '"')) || has_zero_byte(word ^ (kOnes * '\\'));
}

void indent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

}  // namespace

void escape_text(std::string& out, std::string_view text) {
    out += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A word with a hit, or a tail shorter than eight bytes, goes on byte by byte below.
        if (i + 8 <= text.size()) {
            std::uint64_t word;
            // memcpy allows any alignment. Byte order does not matter, since the test only asks
            // whether some byte matches.
            std::memcpy(&word, text.data() + i, sizeof word);
            if (!word_needs_escape(word)) {
                // The loop's own increment makes it eight.
                i += 7;
                continue;
            }
        }
        const auto c = static_cast<unsigned char>(text[i]);
        const char e = kEscape[c];
        if (e == 0) continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        out += '\\';
        out += e;
        if (e == 'u') {
            constexpr char kHex[] = "0123456789abcdef";
            out += "00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

void write_u64(std::string& out, std::uint64_t n) {
    // The largest value has 20 digits, so to_chars() cannot run out of room.
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

void write_i64(std::string& out, std::int64_t n) {
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

void write_f64(std::string& out, double d) {
    // JSON has no notation for NaN or infinity.
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    // The shortest round-trip digits, as "-d.ddde+XX".
    char buf[40];
    *std::to_chars(buf, buf + sizeof buf - 1, d, std::chars_format::scientific).ptr = '\0';
    const char* p = buf;
    if (*p == '-') {
        out += '-';
        ++p;
    }
    // The shortest round-trip form of a double has at most 17 significant digits.
    char digits[20];
    std::size_t count = 0;
    for (; *p != 'e'; ++p)
        if (*p != '.') digits[count++] = *p;
    const int exponent = std::atoi(p + 1);  // "+16", "-07"
    const std::string_view all(digits, count);

    // Plain notation covers exponents -5 to 15: 1e15 is written as 1000000000000000.0 but 1e16 as
    // 1e+16, and 1e-5 as 0.00001 but 1e-6 as 1e-6.
    if (exponent < -5 || exponent > 15) {
        out += all[0];
        if (count > 1) {
            out += '.';
            out += all.substr(1);
        }
        out += exponent < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(exponent));
    } else if (exponent < 0) {
        out += "0.";
        // For 0.00125 the digits are 125 and the exponent is -3, so two zeros go in between.
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += all;
    } else {
        const auto whole = static_cast<std::size_t>(exponent) + 1;  // digits before the point
        if (count <= whole) {
            out += all;
            out.append(whole - count, '0');
            // For 1500 the digits 15 are padded with two zeros. The ".0" makes the parser read the
            // number back as a float and not as an integer.
            out += ".0";
        } else {
            out += all.substr(0, whole);
            out += '.';
            out += all.substr(whole);
        }
    }
}

std::string format_f64(double d) {
    std::string s;
    write_f64(s, d);
    return s;
}

void write_value(std::string& out, const Value& v, Layout layout) {
    switch (v.kind()) {
        case Kind::Null: out += "null"; return;
        case Kind::Bool: out += v.as_bool() ? "true" : "false"; return;
        case Kind::UInt: write_u64(out, v.as_uint()); return;
        case Kind::Int: write_i64(out, v.as_int()); return;
        case Kind::Float: write_f64(out, v.as_float()); return;
        case Kind::String: escape_text(out, v.as_string()); return;
        case Kind::Array: {
            ArrayWriter list(out, layout);
            // element() writes the separator and returns the buffer, so the item lands right
            // behind it.
            for (const auto& item : v.as_array()) write_value(list.element(), item, layout.inner());
            list.end();
            return;
        }
        case Kind::Object: {
            ObjectWriter object(out, layout);
            for (const auto& [key, member] : v.as_object()) object.field(key, member);
            object.end();
            return;
        }
    }
}

std::string to_string(const Value& v) {
    std::string out;
    write_value(out, v);
    return out;
}

std::string to_pretty_string(const Value& v) {
    std::string out;
    write_value(out, v, Layout::indented());
    return out;
}

namespace detail {

// In the indented layout the first entry also needs a line break, while the compact one needs only
// commas between entries.
void begin_entry(std::string& out, bool& first, Layout layout) {
    if (layout.pretty) {
        out += first ? "\n" : ",\n";
        indent(out, layout.depth + 1);
    } else if (!first) {
        out += ',';
    }
    first = false;
}

void close_container(std::string& out, bool first, Layout layout, char bracket) {
    // first is still true when nothing was written, so an empty container stays {} or [] on one
    // line.
    if (layout.pretty && !first) {
        out += '\n';
        indent(out, layout.depth);
    }
    out += bracket;
}

}  // namespace detail

ObjectWriter::ObjectWriter(std::string& out, Layout layout) : out_(out), layout_(layout) { out_ += '{'; }

// Writes the key and colon and returns the buffer; the caller must append exactly one value before
// the next field.
std::string& ObjectWriter::raw_field(std::string_view key) {
    detail::begin_entry(out_, first_, layout_);
    escape_text(out_, key);
    out_ += layout_.pretty ? ": " : ":";
    return out_;
}

ObjectWriter& ObjectWriter::field(std::string_view key, std::string_view v) {
    escape_text(raw_field(key), v);
    return *this;
}

ObjectWriter& ObjectWriter::field(std::string_view key, bool v) {
    raw_field(key) += v ? "true" : "false";
    return *this;
}

ObjectWriter& ObjectWriter::field(std::string_view key, std::int64_t v) {
    write_i64(raw_field(key), v);
    return *this;
}

ObjectWriter& ObjectWriter::field(std::string_view key, std::uint64_t v) {
    write_u64(raw_field(key), v);
    return *this;
}

ObjectWriter& ObjectWriter::field(std::string_view key, double v) {
    write_f64(raw_field(key), v);
    return *this;
}

ObjectWriter& ObjectWriter::field(std::string_view key, std::nullptr_t) {
    raw_field(key) += "null";
    return *this;
}

ObjectWriter& ObjectWriter::field(std::string_view key, const Value& v) {
    write_value(raw_field(key), v, layout_.inner());
    return *this;
}

ObjectWriter& ObjectWriter::field(std::string_view key, const std::vector<std::string>& v) {
    // The list sits inside this object, so it gets the inner layout to indent one level deeper.
    write_list(
        raw_field(key), v, [](std::string& o, const std::string& s) { escape_text(o, s); }, layout_.inner());
    return *this;
}

void ObjectWriter::end() { detail::close_container(out_, first_, layout_, '}'); }

ArrayWriter::ArrayWriter(std::string& out, Layout layout) : out_(out), layout_(layout) { out_ += '['; }

std::string& ArrayWriter::element() {
    detail::begin_entry(out_, first_, layout_);
    return out_;
}

void ArrayWriter::end() { detail::close_container(out_, first_, layout_, ']'); }

}  // namespace quellorn::json
