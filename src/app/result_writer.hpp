// Writes a command body's result as the compact JSON text of its reply.
// Records bring their own `write_json(std::string&, const Record&)`, found by ADL.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "json/value.hpp"
#include "json/writer.hpp"

namespace quellorn::app {

// A body that returns nothing answers null.
struct NoValue {};

template <class T>
void write_result(std::string& out, const T& value);

namespace detail {
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
// The primary template says no; the specialisation below matches a vector with any allocator.
template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};
}  // namespace detail

template <class T>
void write_result(std::string& out, const T& value) {
    // The order of the branches matters. bool is itself an integral type, so tested later it would
    // be written as 1 instead of true. Other integral types, characters included, are written as
    // numbers: 'A' gives 65.
    if constexpr (std::is_same_v<T, NoValue>) {
        out += "null";
    } else if constexpr (std::is_same_v<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (std::is_integral_v<T>) {
        out += std::to_string(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        json::write_f64(out, static_cast<double>(value));
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        json::escape_text(out, std::string_view(value));
    } else if constexpr (std::is_same_v<T, json::Value>) {
        json::write_value(out, value);
    } else if constexpr (detail::is_optional<T>::value) {
        // The value inside goes through `write_result` again, so nested optionals and vectors
        // work.
        if (value) write_result(out, *value);
        else out += "null";
    } else if constexpr (detail::is_vector<T>::value) {
        out += '[';
        // The comma goes before each element but the first: {1, 2} gives [1,2], and an empty
        // vector gives [].
        bool first = true;
        for (const auto& element : value) {
            if (!first) out += ',';
            first = false;
            write_result(out, element);
        }
        out += ']';
    } else {
        // Any remaining type needs a `write_json` of its own, otherwise the call does not compile.
        write_json(out, value);
    }
}

template <class T>
std::string result_to_json(const T& value) {
    std::string out;
    // This is only a starting capacity that spares small replies repeated growth; longer text
    // still fits.
    out.reserve(128);
    write_result(out, value);
    return out;
}

}  // namespace quellorn::app
