/*
 * Builds the tagged JSON objects that the error types return; the form with a message extends the
 * one without.
 */
#include "errors/error_payload.hpp"

#include <string>

namespace quellorn::errors {

json::Value make_payload(std::string_view tag_key, std::string_view variant) {
    json::Value payload = json::Object{};
    payload.set(std::string(tag_key), variant);
    return payload;
}

// The message may be a string, a number or an object.
json::Value make_payload(std::string_view tag_key, std::string_view variant, json::Value message) {
    json::Value payload = make_payload(tag_key, variant);
    payload.set("message", std::move(message));
    return payload;
}

}  // namespace quellorn::errors
