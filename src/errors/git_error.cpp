/*
 * Gives a git error its wire name and its JSON payload. The type held in data_ picks the payload's
 * shape: a text, a timeout's details as a nested object, or no message.
 */
#include "errors/git_error.hpp"

#include <array>

#include "errors/error_payload.hpp"

namespace quellorn::errors {

std::string_view GitError::code_name() const {
    // Indexed by the value of Code, so a name must sit at its enumerator's position.
    static constexpr std::array<std::string_view, 9> kNames = {"not_a_repo",
                                                               "path_escape",
                                                               "no_signature",
                                                               "merge_in_progress",
                                                               "conflict",
                                                               "not_implemented",
                                                               "invalid_argument",
                                                               "timeout",
                                                               "other"};
    return kNames[static_cast<std::size_t>(code_)];
}

const std::string& GitError::text() const {
    // Lives for the whole program, so the returned reference stays valid for errors without text.
    static const std::string kNone;
    const auto* s = std::get_if<std::string>(&data_);
    return s ? *s : kNone;
}

json::Value GitError::to_json_value() const {
    if (const auto* s = std::get_if<std::string>(&data_)) return make_payload("code", code_name(), *s);
    // A timeout of "git_status" after 5000 ms gives {"code": "timeout", "message": {"command":
    // "git_status", "elapsed_ms": 5000}}.
    if (const auto* t = std::get_if<GitTimeout>(&data_)) {
        json::Value details = json::Object{};
        details.set("command", t->command);
        details.set("elapsed_ms", t->elapsed_ms);
        return make_payload("code", code_name(), std::move(details));
    }
    return make_payload("code", code_name());
}

}  // namespace quellorn::errors
