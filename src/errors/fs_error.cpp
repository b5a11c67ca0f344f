/*
 * Gives a file-system error its wire name and its JSON payload. What data_ holds, not code_,
 * decides the payload's shape: a text or a number becomes the message, and an empty variant leaves
 * the message out.
 */
#include "errors/fs_error.hpp"

#include <array>

#include "errors/error_payload.hpp"

namespace quellorn::errors {

std::string_view FsError::code_name() const {
    // The enum value is the index, so a new Code needs its name at the same position and a larger
    // array size.
    static constexpr std::array<std::string_view, 11> kNames = {"empty_path",
                                                                "path_escape",
                                                                "no_hive_root",
                                                                "not_found",
                                                                "already_exists",
                                                                "file_too_large",
                                                                "invalid_utf8",
                                                                "watch_handle_not_found",
                                                                "trash",
                                                                "watcher",
                                                                "io"};
    return kNames[static_cast<std::size_t>(code_)];
}

const std::string& FsError::text() const {
    // Static, because the function returns a reference that must outlive the call.
    static const std::string kNone;
    const auto* s = std::get_if<std::string>(&data_);
    return s ? *s : kNone;
}

std::uint64_t FsError::size() const {
    const auto* n = std::get_if<std::uint64_t>(&data_);
    // A file_too_large built with 0 also gives 0, so code() is what tells the cases apart.
    return n ? *n : 0;
}

json::Value FsError::to_json_value() const {
    if (const auto* s = std::get_if<std::string>(&data_)) return make_payload("code", code_name(), *s);
    // A size of 2048 gives {"code": "file_too_large", "message": 2048}, with the message as a
    // number.
    if (const auto* n = std::get_if<std::uint64_t>(&data_)) return make_payload("code", code_name(), *n);
    return make_payload("code", code_name());
}

}  // namespace quellorn::errors
