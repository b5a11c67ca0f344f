// Failures of the tree-sitter commands (outline, go to definition); the payload is tagged `code`.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "errors/fs_error.hpp"
#include "json/value.hpp"

namespace quellorn::errors {

class [[nodiscard]] TsError {
public:
    enum class Code {
        Sandbox,  // message: the FsError payload of the underlying failure
        Io,       // message: text
        InvalidUtf8,
        ParserSetup,  // message: text
        ParseFailed,
        QueryBuild,  // message: text
    };

    static TsError sandbox(FsError error) { return TsError(Code::Sandbox, std::move(error)); }
    static TsError io(std::string text) { return TsError(Code::Io, std::move(text)); }
    static TsError invalid_utf8() { return TsError(Code::InvalidUtf8); }
    static TsError parser_setup(std::string text) { return TsError(Code::ParserSetup, std::move(text)); }
    static TsError parse_failed() { return TsError(Code::ParseFailed); }
    static TsError query_build(std::string text) { return TsError(Code::QueryBuild, std::move(text)); }

    Code code() const { return code_; }
    std::string_view code_name() const;
    // The text of io, parser_setup and query_build; empty for the others.
    const std::string& text() const;
    // The file-system error of sandbox; nullptr for the others.
    const FsError* sandbox_error() const { return std::get_if<FsError>(&data_); }

    json::Value to_json_value() const;
    friend bool operator==(const TsError&, const TsError&) = default;

private:
    using Data = std::variant<std::monostate, std::string, FsError>;
    explicit TsError(Code code, Data data = {}) : code_(code), data_(std::move(data)) {}

    Code code_;
    Data data_;
};

}  // namespace quellorn::errors
