// Failures of git_clone; the payload is tagged `code`.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "json/value.hpp"

namespace quellorn::errors {

// Pairs a code with a text. The constructor is private, so new errors come from the factories,
// which fix whether a code takes a text.
class [[nodiscard]] GitCloneError {
public:
    // The order matters: code_name() uses the value as an index into its name table. A new code
    // that carries no text must also be added to the test in to_json_value().
    enum class Code {
        InvalidUrl,                      // message: text
        DestinationExists,               // message: text
        DestinationOutsideAllowedRoots,  // message: text
        NoHomeDir,
        Auth,
        Network,  // message: text
        Other,    // message: text
    };

    static GitCloneError invalid_url(std::string text) { return GitCloneError(Code::InvalidUrl, std::move(text)); }
    static GitCloneError destination_exists(std::string text) {
        return GitCloneError(Code::DestinationExists, std::move(text));
    }
    static GitCloneError destination_outside_allowed_roots(std::string text) {
        return GitCloneError(Code::DestinationOutsideAllowedRoots, std::move(text));
    }
    // The empty text is only a filler, which the payload leaves out for this code and for Auth.
    static GitCloneError no_home_dir() { return GitCloneError(Code::NoHomeDir, {}); }
    static GitCloneError auth() { return GitCloneError(Code::Auth, {}); }
    static GitCloneError network(std::string text) { return GitCloneError(Code::Network, std::move(text)); }
    static GitCloneError other(std::string text) { return GitCloneError(Code::Other, std::move(text)); }

    Code code() const { return code_; }
    // The view points at a string literal, so it stays valid after the error is gone, unlike the
    // reference from text().
    std::string_view code_name() const;
    // The variant's text; empty for variants without data.
    const std::string& text() const { return text_; }

    json::Value to_json_value() const;
    // Two errors are equal only if both code and text match.
    friend bool operator==(const GitCloneError&, const GitCloneError&) = default;

private:
    GitCloneError(Code code, std::string text) : code_(code), text_(std::move(text)) {}

    Code code_;
    std::string text_;
};

}  // namespace quellorn::errors
