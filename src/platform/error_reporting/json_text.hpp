// A minimal JSON text builder for report payloads. Reports are write-only and small, so
// this builds the text directly instead of going through a document tree.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quellorn::platform::error_reporting {

// Appends `text` as a quoted JSON string. Bytes that are not well-formed UTF-8 become
// U+FFFD so that a message read from outside can never make the report unreadable.
void append_json_string(std::string& out, std::string_view text);

// Writes objects and arrays with the commas placed for the caller. Keys and values must
// alternate inside objects; misuse is a programming error and is not checked.
class JsonWriter {
public:
    JsonWriter& begin_object();
    JsonWriter& end_object();
    JsonWriter& begin_array();
    JsonWriter& end_array();
    JsonWriter& key(std::string_view name);
    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(std::int64_t number);
    JsonWriter& value(bool flag);
    // An address as the "0x..." hexadecimal text that the report format expects.
    JsonWriter& address(std::uint64_t addr);

    // Shorthand for key(name).value(v).
    template <class T>
    JsonWriter& member(std::string_view name, const T& v) {
        key(name);
        return value(v);
    }

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    void before_value();

    std::string out_;
    // One entry per open container: whether it already holds an element.
    std::vector<bool> has_element_;
    bool after_key_ = false;
};

}  // namespace quellorn::platform::error_reporting
