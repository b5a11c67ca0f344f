/*
 * Reads JSON text in one forward pass, either into a Value tree or piece by piece for callers that
 * drive the cursor themselves. parse() reads one value and then demands that the text ends. Below
 * it, value_into() picks a reader by the first byte and calls itself through array_into() and
 * object_into(). These bool functions leave their failure in error_, and the public ones move it
 * into the std::expected they return. pos_ and depth_ are shared by both routes: open() raises
 * depth_, and next_element() or next_member() lowers it when it consumes the closing bracket.
 */
#include "json/reader.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>

namespace quellorn::json {
namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Bytes that a string copies without a second look: printable ASCII other than '"' and '\'.
constexpr std::array<bool, 256> kPlainStringByte = [] {
    std::array<bool, 256> t{};
    // Bytes from 0x80 up stay false, so string_into() stops at them and has the whole UTF-8
    // sequence checked.
    for (int c = 0x20; c < 0x80; ++c) t[c] = c != '"' && c != '\\';
    return t;
}();

// Length of the well-formed UTF-8 sequence at s (lead byte >= 0x80), or 0.
std::size_t utf8_sequence_length(const unsigned char* s, std::size_t available) {
    // Lead bytes 0x80 to 0xC1 reach the last else: they are continuation bytes, or 0xC0 and 0xC1,
    // which could only start overlong two-byte forms.
    const unsigned char c = s[0];
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) lo = 0xA0;  // no overlong forms
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // The length is tested first, so that s[1] is read only when it lies inside the text. Only the
    // second byte has a narrowed range; the later ones just need the 10xxxxxx pattern.
    if (available < len || s[1] < lo || s[1] > hi) return 0;
    for (std::size_t i = 2; i < len; ++i)
        if ((s[i] & 0xC0) != 0x80) return 0;
    return len;
}

// Expects a code point up to 0x10FFFF that is not a surrogate, which escape_into() ensures before
// calling. For example, 0x20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C
// give E2 82 AC.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// std::from_chars reports overflow and underflow alike; a literal overflows when
// the decimal exponent of its first significant digit is positive (only values
// near 1e308 and 1e-324 are ever out of range, so the sign decides).
bool literal_overflows(std::string_view literal) {
    // Expects a literal whose grammar number_into() has already checked. For "12.5e400" the
    // integer digits give 1 and the exponent 400, so 401 means overflow; for "0.001e-400" the sum
    // is -3 - 400 = -403, an underflow.
    std::size_t i = literal[0] == '-' ? 1 : 0;
    long long first_digit_exponent = 0;
    bool significant = false;
    for (; i < literal.size() && is_digit(literal[i]); ++i) {
        // Digits after the first significant one each raise its exponent; zeros before it count
        // for nothing.
        if (significant)
            ++first_digit_exponent;
        else if (literal[i] != '0')
            significant = true;
    }
    if (i < literal.size() && literal[i] == '.') {
        for (++i; i < literal.size() && is_digit(literal[i]); ++i) {
            if (significant) continue;
            // Each fraction digit up to and including the first nonzero one lowers the exponent,
            // so 0.001 ends at -3.
            --first_digit_exponent;
            if (literal[i] != '0') significant = true;
        }
    }
    long long exponent = 0;
    if (i < literal.size() && (literal[i] == 'e' || literal[i] == 'E')) {
        ++i;
        const bool negative = literal[i] == '-';
        if (literal[i] == '-' || literal[i] == '+') ++i;
        // The cap keeps an exponent of any length from overflowing long long while leaving its
        // sign, which is what decides.
        for (; i < literal.size(); ++i) exponent = std::min(exponent * 10 + (literal[i] - '0'), 1'000'000'000LL);
        if (negative) exponent = -exponent;
    }
    return first_digit_exponent + exponent > 0;
}

}  // namespace

std::string ParseError::to_string() const {
    return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

std::expected<Value, ParseError> parse(std::string_view text) {
    TextReader reader(text);
    auto value = reader.read_value();
    if (!value) return value;
    // Without this, text after a complete value, as in "1 2", would be accepted.
    if (auto end = reader.finish(); !end) return std::unexpected(std::move(end.error()));
    return value;
}

// Counts the bytes that start a character and cuts just before the one after the nth, so the
// continuation bytes of the nth are kept. With n = 1, a two-byte character followed by "a" is cut
// at index 2.
std::string take_chars(std::string_view text, std::size_t n) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a character
        if (count == n) return std::string(text.substr(0, i));
        ++count;
    }
    return std::string(text);
}

ParseError TextReader::error_at(std::size_t offset, std::string message) const {
    const std::string_view head = text_.substr(0, offset);
    const std::size_t last_newline = head.rfind('\n');
    const std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
    const auto line = 1 + static_cast<std::size_t>(std::count(head.begin(), head.begin() + line_start, '\n'));
    return {std::move(message), line, offset - line_start};
}

// Returns false so that a bool function can store its error and leave in one statement.
bool TextReader::fail(ParseError e) {
    error_ = std::move(e);
    return false;
}

std::expected<Value, ParseError> TextReader::read_value() {
    Value v;
    if (!value_into(v)) return std::unexpected(std::move(error_));
    return v;
}

std::expected<void, ParseError> TextReader::skip_value() {
    // Containers are walked rather than built: readers skip whole objects they do
    // not know (a child's statistics on every line), and building them cost more
    // than the rest of the reading. The walk takes the steps value_into takes, so
    // the errors and their places are the same.
    const int c = peek();
    // A scalar has no children to walk, so it is read in the normal way and dropped.
    if (c != '{' && c != '[') {
        Value ignored;
        if (!value_into(ignored)) return std::unexpected(std::move(error_));
        return {};
    }
    if (!open()) return std::unexpected(std::move(error_));
    std::string key;  // reused: keys are read only to check them
    for (bool first = true;;) {
        auto more = c == '{' ? next_member(first) : next_element(first);
        if (!more) return std::unexpected(std::move(more.error()));
        // The closing bracket is already consumed and depth_ lowered at this point.
        if (!*more) return {};
        if (c == '{') {
            ++pos_;  // the key's opening quote
            // string_into() appends, so the previous key has to be cleared first.
            key.clear();
            if (!string_into(key)) return std::unexpected(std::move(error_));
            if (auto colon = expect_colon(); !colon) return std::unexpected(std::move(colon.error()));
        }
        // The recursion goes no deeper than kMaxDepth, because open() refuses a further container.
        if (auto skipped = skip_value(); !skipped) return skipped;
    }
}

std::expected<std::string, ParseError> TextReader::read_string() {
    ++pos_;  // the opening quote
    std::string s;
    if (!string_into(s)) return std::unexpected(std::move(error_));
    return s;
}

// The limit is tested before anything is consumed, so the error points at the bracket that went
// too deep. With depth_ at 127 the 128th nested container is refused.
bool TextReader::open() {
    if (depth_ == kMaxDepth) return fail(peek_error("recursion limit exceeded"));
    ++depth_;
    ++pos_;
    return true;
}

std::expected<void, ParseError> TextReader::enter() {
    if (!open()) return std::unexpected(std::move(error_));
    return {};
}

// The caller starts with first = true and passes the same variable each time. For "[1,2]" the
// first call stops before 1, the second consumes the comma and stops before 2, and the third
// consumes the bracket and returns false.
std::expected<bool, ParseError> TextReader::next_element(bool& first) {
    int c = peek();
    if (c == -1) return std::unexpected(peek_error("EOF while parsing a list"));
    // Tested before first, so that an empty array ends at once.
    if (c == ']') {
        ++pos_;
        --depth_;
        return false;
    }
    if (first) {
        first = false;
        return true;
    }
    if (c != ',') return std::unexpected(peek_error("expected `,` or `]`"));
    ++pos_;
    c = peek();
    // The comma is consumed by now, so the error is placed at the bracket and not at the comma.
    if (c == ']') return std::unexpected(peek_error("trailing comma"));
    if (c == -1) return std::unexpected(peek_error("EOF while parsing a value"));
    return true;
}

// Works like next_element(), but also makes sure that a key comes next. The opening quote is left
// unconsumed, which is why callers step over it before string_into().
std::expected<bool, ParseError> TextReader::next_member(bool& first) {
    int c = peek();
    if (c == -1) return std::unexpected(peek_error("EOF while parsing an object"));
    if (c == '}') {
        ++pos_;
        --depth_;
        return false;
    }
    if (first) {
        first = false;
        if (c != '"') return std::unexpected(peek_error("key must be a string"));
        return true;
    }
    if (c != ',') return std::unexpected(peek_error("expected `,` or `}`"));
    ++pos_;
    c = peek();
    if (c == '"') return true;
    if (c == '}') return std::unexpected(peek_error("trailing comma"));
    if (c == -1) return std::unexpected(peek_error("EOF while parsing a value"));
    return std::unexpected(peek_error("key must be a string"));
}

// peek() allows whitespace before the colon; whitespace after it is left to whoever reads the
// value.
std::expected<void, ParseError> TextReader::expect_colon() {
    const int c = peek();
    if (c == ':') {
        ++pos_;
        return {};
    }
    if (c == -1) return std::unexpected(peek_error("EOF while parsing an object"));
    return std::unexpected(peek_error("expected `:`"));
}

std::expected<void, ParseError> TextReader::close_array() {
    int c = peek();
    if (c == ']') {
        ++pos_;
        --depth_;
        return {};
    }
    if (c == -1) return std::unexpected(peek_error("EOF while parsing a list"));
    // The comma is consumed so that the error names what follows it. When two elements were read
    // from "[1,2,3]", the error "trailing characters" is placed at the 3.
    if (c == ',') {
        ++pos_;
        if (peek() == ']') return std::unexpected(peek_error("trailing comma"));
    }
    return std::unexpected(peek_error("trailing characters"));
}

std::expected<void, ParseError> TextReader::finish() {
    // peek() returns bytes as 0 to 255, so even a 0xFF byte in the text cannot be mistaken for the
    // end.
    if (peek() != -1) return std::unexpected(peek_error("trailing characters"));
    return {};
}

// out is assigned only on success; on failure it keeps what it held and error_ has the reason.
bool TextReader::value_into(Value& out) {
    switch (const int c = peek()) {
        case -1: return fail(peek_error("EOF while parsing a value"));
        case 'n':
            ++pos_;
            // The switch has matched the first letter, so only the rest is compared.
            if (!literal("ull")) return false;
            out = Value();
            return true;
        case 't':
            ++pos_;
            if (!literal("rue")) return false;
            out = Value(true);
            return true;
        case 'f':
            ++pos_;
            if (!literal("alse")) return false;
            out = Value(false);
            return true;
        case '"': {
            ++pos_;
            std::string s;
            if (!string_into(s)) return false;
            out = Value(std::move(s));
            return true;
        }
        case '[': return array_into(out);
        case '{': return object_into(out);
        default:
            if (c == '-' || is_digit(static_cast<char>(c))) return number_into(out);
            return fail(peek_error("expected value"));
    }
}

// The mismatching byte is consumed before failing, so error() points at it. What follows a
// complete word is not looked at here: in "nullx" the x is left for the next step, where finish()
// would report it as trailing characters.
bool TextReader::literal(std::string_view rest) {
    for (const char expected : rest) {
        if (pos_ == text_.size()) return fail(error("EOF while parsing a value"));
        if (text_[pos_++] != expected) return fail(error("expected ident"));
    }
    return true;
}

bool TextReader::array_into(Value& out) {
    if (!open()) return false;
    Array items;
    bool first = true;
    for (;;) {
        auto more = next_element(first);
        if (!more) return fail(std::move(more.error()));
        if (!*more) break;
        // The element is read straight into its slot in the vector, which saves moving it in
        // afterwards.
        if (!value_into(items.emplace_back())) return false;
    }
    out = Value(std::move(items));
    return true;
}

bool TextReader::object_into(Value& out) {
    if (!open()) return false;
    Object members;
    bool first = true;
    for (;;) {
        auto more = next_member(first);
        if (!more) return fail(std::move(more.error()));
        if (!*more) break;
        ++pos_;  // the key's opening quote
        std::string key;
        if (!string_into(key)) return false;
        if (auto colon = expect_colon(); !colon) return fail(std::move(colon.error()));
        // A repeated key keeps its last value.
        auto [it, inserted] = members.try_emplace(std::move(key));
        // try_emplace() leaves the existing entry alone when the key repeats, so the old value is
        // dropped here before the new one is read into the same entry.
        if (!inserted) it->second = Value();
        if (!value_into(it->second)) return false;
    }
    out = Value(std::move(members));
    return true;
}

// Starts just after the opening quote and consumes the closing one. Plain stretches are copied in
// one piece: for ab\ncd the run "ab" is appended at the backslash, escape_into() adds the line
// feed, and "cd" is appended at the quote.
bool TextReader::string_into(std::string& out) {
    const char* s = text_.data();
    const std::size_t n = text_.size();
    std::size_t run = pos_;  // start of the bytes not yet copied
    for (;;) {
        while (pos_ < n && kPlainStringByte[static_cast<unsigned char>(s[pos_])]) ++pos_;
        if (pos_ == n) return fail(error("EOF while parsing a string"));
        const auto c = static_cast<unsigned char>(s[pos_]);
        if (c == '"') {
            out.append(s + run, pos_ - run);
            ++pos_;
            return true;
        }
        if (c == '\\') {
            out.append(s + run, pos_ - run);
            ++pos_;
            if (!escape_into(out)) return false;
            // The run restarts after the escape, or its source bytes would be copied as well.
            run = pos_;
            continue;
        }
        if (c < 0x20) {
            // The bad byte is consumed so that the reported column includes it.
            ++pos_;
            return fail(error("control character (\\u0000-\\u001F) found while parsing a string"));
        }
        const std::size_t len = utf8_sequence_length(reinterpret_cast<const unsigned char*>(s + pos_), n - pos_);
        if (len == 0) {
            ++pos_;
            return fail(error("invalid unicode code point"));
        }
        // A checked sequence stays in the current run and is copied with the bytes around it.
        pos_ += len;
    }
}

// The backslash is already consumed, and the byte after it is consumed even when it is no valid
// escape.
bool TextReader::escape_into(std::string& out) {
    if (pos_ == text_.size()) return fail(error("EOF while parsing a string"));
    switch (text_[pos_++]) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default: return fail(error("invalid escape"));
    }
    unsigned lead;
    if (!hex4(lead)) return false;
    if (lead >= 0xDC00 && lead <= 0xDFFF) return fail(error("lone leading surrogate in hex escape"));
    if (lead < 0xD800 || lead > 0xDBFF) {
        append_utf8(out, lead);
        return true;
    }
    // A leading surrogate must be followed by the escape of a trailing one.
    for (const char expected : {'\\', 'u'}) {
        if (pos_ == text_.size()) return fail(error("EOF while parsing a string"));
        if (text_[pos_++] != expected) return fail(error("unexpected end of hex escape"));
    }
    unsigned trail;
    if (!hex4(trail)) return false;
    if (trail < 0xDC00 || trail > 0xDFFF) return fail(error("lone leading surrogate in hex escape"));
    append_utf8(out, 0x10000 + ((lead - 0xD800) << 10) + (trail - 0xDC00));
    return true;
}

bool TextReader::hex4(unsigned& out) {
    if (text_.size() - pos_ < 4) {
        // With fewer than four bytes left the error belongs at the end of the text, whatever those
        // bytes are.
        pos_ = text_.size();
        return fail(error("EOF while parsing a string"));
    }
    out = 0;
    bool valid = true;
    for (int i = 0; i < 4; ++i) {
        const int d = hex_digit(text_[pos_ + i]);
        valid = valid && d >= 0;
        out = out * 16 + static_cast<unsigned>(d < 0 ? 0 : d);
    }
    // All four bytes are consumed before a bad digit is reported, so the error is placed after the
    // fourth wherever the bad one stood.
    pos_ += 4;
    if (!valid) return fail(error("invalid escape"));
    return true;
}

// Checks the grammar and gathers the integer in one pass, then decides the kind. It relies on
// value_into() having seen a minus sign or a digit at pos_.
bool TextReader::number_into(Value& out) {
    const char* s = text_.data();
    const std::size_t n = text_.size();
    const std::size_t start = pos_;
    const bool negative = s[pos_] == '-';
    if (negative) ++pos_;
    if (pos_ == n) return fail(error("EOF while parsing a value"));

    std::uint64_t magnitude = 0;
    bool too_large = false;  // for 64 bits: becomes the nearest float
    if (s[pos_] == '0') {
        ++pos_;
        // JSON allows no leading zeros, so "01" fails at the 1.
        if (pos_ < n && is_digit(s[pos_])) return fail(peek_error("invalid number"));
    } else if (is_digit(s[pos_])) {
        for (; pos_ < n && is_digit(s[pos_]); ++pos_) {
            const auto digit = static_cast<std::uint64_t>(s[pos_] - '0');
            // Tests whether magnitude * 10 + digit would pass the 64-bit maximum, without
            // computing it. For 18446744073709551615 the last step compares 1844674407370955161
            // with (max - 5) / 10, which is equal, so it fits; a final 6 gives a bound one lower
            // and sets too_large. The remaining digits are then only stepped over.
            if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) too_large = true;
            if (!too_large) magnitude = magnitude * 10 + digit;
        }
    } else {
        ++pos_;
        return fail(error("invalid number"));
    }

    bool is_float = too_large;
    if (pos_ < n && s[pos_] == '.') {
        ++pos_;
        if (pos_ == n) return fail(peek_error("EOF while parsing a value"));
        if (!is_digit(s[pos_])) return fail(peek_error("invalid number"));
        while (pos_ < n && is_digit(s[pos_])) ++pos_;
        is_float = true;
    }
    if (pos_ < n && (s[pos_] == 'e' || s[pos_] == 'E')) {
        ++pos_;
        if (pos_ < n && (s[pos_] == '+' || s[pos_] == '-')) ++pos_;
        if (pos_ == n) return fail(error("EOF while parsing a value"));
        if (!is_digit(s[pos_])) {
            ++pos_;
            return fail(error("invalid number"));
        }
        while (pos_ < n && is_digit(s[pos_])) ++pos_;
        is_float = true;
    }

    if (!is_float) {
        constexpr auto kMinMagnitude = std::uint64_t{1} << 63;  // of the most negative int64
        if (!negative) {
            out = Value(magnitude);
            return true;
        }
        if (magnitude == 0) {
            // An integer zero has no sign, so "-0" has to be a float to keep it.
            out = Value(-0.0);
            return true;
        }
        if (magnitude <= kMinMagnitude) {
            // Negates in unsigned arithmetic, because 2^63 has no positive int64 to negate: 5
            // becomes 2^64 - 5, which converts to -5, and 2^63 becomes the smallest int64. Larger
            // negative magnitudes fall through and become floats.
            out = Value(static_cast<std::int64_t>(~magnitude + 1));
            return true;
        }
    }

    double d = 0;
    // Reads from start, so the minus sign is included and d comes out signed.
    const auto [end, ec] = std::from_chars(s + start, s + pos_, d);
    if (ec == std::errc::result_out_of_range) {
        if (literal_overflows(text_.substr(start, pos_ - start))) return fail(error("number out of range"));
        // An underflow is no error: 1e-400 becomes 0 and -1e-400 becomes -0.0, while 1e400 was
        // refused above.
        d = negative ? -0.0 : 0.0;
    } else if (ec != std::errc() || end != s + pos_) {
        return fail(error("invalid number"));  // not reached: the grammar was checked above
    }
    out = Value(d);
    return true;
}

}  // namespace quellorn::json
