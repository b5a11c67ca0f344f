/*
 * Names a tree-sitter failure and builds its payload, whose shape follows what the variant holds
 * rather than the code.
 */
#include "errors/ts_error.hpp"

#include <array>

#include "errors/error_payload.hpp"

namespace quellorn::errors {

std::string_view TsError::code_name() const {
    static constexpr std::array<std::string_view, 6> kNames = {
        "sandbox", "io", "invalid_utf8", "parser_setup", "parse_failed", "query_build"};
    return kNames[static_cast<std::size_t>(code_)];
}

const std::string& TsError::text() const {
    // Static, so the returned reference stays valid after the call.
    static const std::string kNone;
    const auto* s = std::get_if<std::string>(&data_);
    return s ? *s : kNone;
}

json::Value TsError::to_json_value() const {
    if (const auto* s = std::get_if<std::string>(&data_)) return make_payload("code", code_name(), *s);
    // The inner error is passed as its own JSON value, not flattened to text.
    if (const auto* fs = std::get_if<FsError>(&data_)) return make_payload("code", code_name(), fs->to_json_value());
    return make_payload("code", code_name());
}

}  // namespace quellorn::errors
