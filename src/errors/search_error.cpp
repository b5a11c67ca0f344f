/*
 * Looks up the name of a search failure's code and builds its JSON payload.
 */
#include "errors/search_error.hpp"

#include <array>

#include "errors/error_payload.hpp"

namespace quellorn::errors {

std::string_view SearchError::code_name() const {
    // Indexed by the enum value, so the order must match Code: InvalidRegex is 2, "invalid_regex".
    static constexpr std::array<std::string_view, 5> kNames = {
        "sandbox", "binary_not_found", "invalid_regex", "io", "unknown_search_id"};
    return kNames[static_cast<std::size_t>(code_)];
}

json::Value SearchError::to_json_value() const {
    if (code_ == Code::UnknownSearchId) return make_payload("code", code_name());
    return make_payload("code", code_name(), text_);
}

}  // namespace quellorn::errors
