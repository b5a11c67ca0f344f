// What a memory server writes back: JSON-RPC responses on its standard output and
// event lines on its standard error, read with the program's record readers
// (a repeated member is an error, unknown members are skipped).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "json/decode.hpp"
#include "json/describe.hpp"
#include "json/value.hpp"

namespace quellorn::memory {

struct [[nodiscard]] JsonRpcError {
    std::int32_t code = 0;
    std::string message;
};
inline auto json_record(json::Tag<JsonRpcError>) {
    using T = JsonRpcError;
    return json::record("JsonRpcError", json::required("code", &T::code), json::required("message", &T::message));
}

struct JsonRpcResponse {
    std::optional<json::Value> id;
    std::optional<json::Value> result;  // missing and null both read as none
    std::optional<JsonRpcError> error;
};
inline auto json_record(json::Tag<JsonRpcResponse>) {
    using T = JsonRpcResponse;
    return json::record("JsonRpcResponse", json::optional_defaulted("id", &T::id),
                        json::optional_defaulted("result", &T::result), json::optional_defaulted("error", &T::error));
}

// The id a response is routed by: only a non-negative integer written without
// fraction or exponent that fits in 64 bits.
std::optional<std::uint64_t> routable_id(const JsonRpcResponse& response);

inline constexpr std::string_view kEventPrefix = "@@QUELLORN_EVENT@@";

struct StderrEventLine {
    std::string event;
    json::Value payload;  // required, may be null
};
inline auto json_record(json::Tag<StderrEventLine>) {
    using T = StderrEventLine;
    return json::record("StderrEventLine", json::required("event", &T::event), json::required("payload", &T::payload));
}

// A standard-error line (line feed and carriage return already gone) classified:
// not an event line; an event line that reads; or one that does not, with the
// reader's message and the text after the prefix.
struct EventLineOutcome {
    enum class Kind { NotEvent, Event, Malformed };
    Kind kind = Kind::NotEvent;
    StderrEventLine event;
    std::string error;
    std::string raw;
};
EventLineOutcome read_event_line(std::string_view line);

}  // namespace quellorn::memory
