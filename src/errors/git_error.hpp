// Failures of the git commands; the payload is tagged `code`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "json/value.hpp"

namespace quellorn::errors {

// A git operation that ran past its time limit.
struct GitTimeout {
    std::string command;  // such as "git_status"
    std::uint64_t elapsed_ms = 0;
    friend bool operator==(const GitTimeout&, const GitTimeout&) = default;
};

class [[nodiscard]] GitError {
public:
    enum class Code {
        NotARepo,
        PathEscape,
        NoSignature,
        MergeInProgress,
        Conflict,
        NotImplemented,
        InvalidArgument,  // message: text
        Timeout,          // message: {command, elapsed_ms}
        Other,            // message: text
    };

    static GitError not_a_repo() { return GitError(Code::NotARepo); }
    static GitError path_escape() { return GitError(Code::PathEscape); }
    static GitError no_signature() { return GitError(Code::NoSignature); }
    static GitError merge_in_progress() { return GitError(Code::MergeInProgress); }
    static GitError conflict() { return GitError(Code::Conflict); }
    static GitError not_implemented() { return GitError(Code::NotImplemented); }
    static GitError invalid_argument(std::string text) { return GitError(Code::InvalidArgument, std::move(text)); }
    static GitError timeout(std::string command, std::uint64_t elapsed_ms) {
        return GitError(Code::Timeout, GitTimeout{std::move(command), elapsed_ms});
    }
    static GitError other(std::string text) { return GitError(Code::Other, std::move(text)); }

    Code code() const { return code_; }
    std::string_view code_name() const;
    // The text of invalid_argument and other; empty for the others.
    const std::string& text() const;
    // The details of timeout; nullptr for the others.
    const GitTimeout* timeout_details() const { return std::get_if<GitTimeout>(&data_); }

    json::Value to_json_value() const;
    friend bool operator==(const GitError&, const GitError&) = default;

private:
    using Data = std::variant<std::monostate, std::string, GitTimeout>;
    explicit GitError(Code code, Data data = {}) : code_(code), data_(std::move(data)) {}

    Code code_;
    Data data_;
};

}  // namespace quellorn::errors
