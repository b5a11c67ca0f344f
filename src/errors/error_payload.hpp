// The JSON form in which a failed command hands its typed error to the page:
// an object with a tag member (`code` or `kind`) naming the variant and, only
// for variants that carry data, a `message` member holding that data. The
// payload is built as a JSON value, so its members come out in key order (the
// tag always before `message`).
#pragma once

#include <concepts>
#include <string_view>

#include "json/value.hpp"

namespace quellorn::errors {

// An error type that can answer a failed command with its payload.
template <class E>
concept HasJsonPayload = requires(const E& e) {
    { e.to_json_value() } -> std::same_as<json::Value>;
};

// {tag_key: variant}
json::Value make_payload(std::string_view tag_key, std::string_view variant);
// {tag_key: variant, "message": message}
json::Value make_payload(std::string_view tag_key, std::string_view variant, json::Value message);

}  // namespace quellorn::errors
