// Reading one argument of a command out of the call's arguments object. The
// texts are what the page receives, as a JSON string, when an argument cannot
// be read (and the command's body does not run).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "json/decode.hpp"
#include "json/value.hpp"

namespace quellorn::json {

// "invalid args `{key}` for command `{command}`: {reason}"
std::string argument_error(std::string_view key, std::string_view command, std::string_view reason);
// "command {command} missing required key {key}"
std::string missing_key(std::string_view command, std::string_view key);
// "command {command} expected a value for key {key} but the IPC call used a bytes payload"
std::string bytes_payload(std::string_view command, std::string_view key);

// The argument `key`, decoded as T. A std::optional<T> argument reads an absent
// key or null as none; any other argument must be present.
template <class T>
[[nodiscard]] std::expected<T, std::string> read_argument(const Value& arguments, std::string_view command,
                                                         std::string_view key) {
    const Value* value = arguments.find(key);
    if (value == nullptr) {
        if constexpr (OptionalType<T>)
            return T();
        else
            return std::unexpected(argument_error(key, command, missing_key(command, key)));
    }
    auto decoded = decode<T>(*value);
    if (!decoded) return std::unexpected(argument_error(key, command, decoded.error()));
    return decoded;
}

}  // namespace quellorn::json
