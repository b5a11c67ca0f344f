// Reading JSON text. The error texts and their positions are part of what the
// program answers, so they are fixed here:
//  - at most 127 nested arrays and objects;
//  - nothing but whitespace (space, tab, line feed, carriage return) after the value;
//  - every error ends " at line L column C": lines count from 1, the column
//    counts bytes within the line (0 before the first byte of a line);
//  - numbers: unsigned 64-bit when written without fraction or exponent and
//    not negative, signed 64-bit when negative, a float otherwise (also "-0"
//    and integers too large for 64 bits, which become the nearest float);
//  - a key repeated in one object keeps its last value;
//  - texts must be valid UTF-8.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "json/value.hpp"

namespace quellorn::json {

inline constexpr std::size_t kMaxDepth = 127;

struct [[nodiscard]] ParseError {
    std::string message;
    std::size_t line = 0;
    std::size_t column = 0;

    // message + " at line L column C"
    std::string to_string() const;
    friend bool operator==(const ParseError&, const ParseError&) = default;
};

// One JSON text to a value.
[[nodiscard]] std::expected<Value, ParseError> parse(std::string_view text);

// The first n Unicode scalar values of `text` (the whole text when it is shorter).
std::string take_chars(std::string_view text, std::size_t n);

// A cursor over JSON text for readers that decode front to back (records read
// straight from files and child-process lines). It positions errors the way the
// whole-text parser does: error() at the last consumed byte, peek_error() at
// the next one.
class TextReader {
public:
    explicit TextReader(std::string_view text) : text_(text) {}

    // Skips whitespace; the next byte (0-255) without consuming it, or -1 at the end.
    int peek() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
            ++pos_;
        }
        return -1;
    }
    // Consumes the byte that peek() returned.
    void bump() { ++pos_; }
    std::size_t offset() const { return pos_; }

    ParseError error(std::string message) const { return error_at(pos_, std::move(message)); }
    ParseError peek_error(std::string message) const {
        return error_at(pos_ < text_.size() ? pos_ + 1 : pos_, std::move(message));
    }

    // Any value (nesting counts on from the containers this reader is inside).
    [[nodiscard]] std::expected<Value, ParseError> read_value();
    [[nodiscard]] std::expected<void, ParseError> skip_value();
    // A string; peek() must have returned '"'.
    [[nodiscard]] std::expected<std::string, ParseError> read_string();

    // Containers. enter() consumes the '[' or '{' that peek() returned, after
    // checking the nesting limit; the matching close happens in next_element /
    // next_member (when they return false) or in close_array.
    [[nodiscard]] std::expected<void, ParseError> enter();
    // Before each element: true when one follows (the reader then stands before it),
    // false when "]" ended the array (consumed).
    [[nodiscard]] std::expected<bool, ParseError> next_element(bool& first);
    // Before each member: true when a key follows (peek() is then '"'), false when
    // "}" ended the object (consumed).
    [[nodiscard]] std::expected<bool, ParseError> next_member(bool& first);
    [[nodiscard]] std::expected<void, ParseError> expect_colon();
    // Ends an array read as a fixed number of elements: "]" must follow; a further
    // element is "trailing characters" and a last comma "trailing comma".
    [[nodiscard]] std::expected<void, ParseError> close_array();
    // Consumes the ']' or '}' that peek() returned and ends the container.
    void leave() {
        ++pos_;
        --depth_;
    }

    // Only whitespace may remain.
    [[nodiscard]] std::expected<void, ParseError> finish();

    ParseError error_at(std::size_t offset, std::string message) const;

private:
    bool value_into(Value& out);
    bool string_into(std::string& out);
    bool escape_into(std::string& out);
    bool hex4(unsigned& out);
    bool number_into(Value& out);
    bool literal(std::string_view rest);
    bool array_into(Value& out);
    bool object_into(Value& out);
    bool open();
    bool fail(ParseError e);

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t depth_ = 0;
    ParseError error_;
};

}  // namespace quellorn::json
