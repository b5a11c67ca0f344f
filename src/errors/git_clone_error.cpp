/*
 * Gives a clone error its wire name and its JSON payload, choosing by code whether a message is
 * included.
 */
#include "errors/git_clone_error.hpp"

#include <array>

#include "errors/error_payload.hpp"

namespace quellorn::errors {

std::string_view GitCloneError::code_name() const {
    // Listed in the order of Code, which supplies the index.
    static constexpr std::array<std::string_view, 7> kNames = {"invalid_url",
                                                               "destination_exists",
                                                               "destination_outside_allowed_roots",
                                                               "no_home_dir",
                                                               "auth",
                                                               "network",
                                                               "other"};
    return kNames[static_cast<std::size_t>(code_)];
}

json::Value GitCloneError::to_json_value() const {
    // Text is a plain string here, so emptiness cannot mark "no data": the code decides. An Other
    // with empty text still sends a message member.
    if (code_ == Code::NoHomeDir || code_ == Code::Auth) return make_payload("code", code_name());
    return make_payload("code", code_name(), text_);
}

}  // namespace quellorn::errors
