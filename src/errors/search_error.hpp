// Failures of rg_search and rg_cancel; the payload is tagged `code`.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "json/value.hpp"

namespace quellorn::errors {

class [[nodiscard]] SearchError {
public:
    enum class Code {
        Sandbox,         // message: text
        BinaryNotFound,  // message: text
        InvalidRegex,    // message: text
        Io,              // message: text
        UnknownSearchId,
    };

    static SearchError sandbox(std::string text) { return SearchError(Code::Sandbox, std::move(text)); }
    static SearchError binary_not_found(std::string text) { return SearchError(Code::BinaryNotFound, std::move(text)); }
    static SearchError invalid_regex(std::string text) { return SearchError(Code::InvalidRegex, std::move(text)); }
    static SearchError io(std::string text) { return SearchError(Code::Io, std::move(text)); }
    static SearchError unknown_search_id() { return SearchError(Code::UnknownSearchId, {}); }

    Code code() const { return code_; }
    std::string_view code_name() const;
    // The variant's text; empty for variants without data.
    const std::string& text() const { return text_; }

    json::Value to_json_value() const;
    friend bool operator==(const SearchError&, const SearchError&) = default;

private:
    SearchError(Code code, std::string text) : code_(code), text_(std::move(text)) {}

    Code code_;
    std::string text_;
};

}  // namespace quellorn::errors
