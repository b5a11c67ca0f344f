// Failures of the file-system service; the payload is tagged `code`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "json/value.hpp"

namespace quellorn::errors {

class [[nodiscard]] FsError {
public:
    enum class Code {
        EmptyPath,
        PathEscape,
        NoHiveRoot,
        NotFound,
        AlreadyExists,
        FileTooLarge,  // message: the file's size in bytes (a number)
        InvalidUtf8,
        WatchHandleNotFound,
        Trash,    // message: text
        Watcher,  // message: text
        Io,       // message: text
    };

    static FsError empty_path() { return FsError(Code::EmptyPath); }
    static FsError path_escape() { return FsError(Code::PathEscape); }
    static FsError no_hive_root() { return FsError(Code::NoHiveRoot); }
    static FsError not_found() { return FsError(Code::NotFound); }
    static FsError already_exists() { return FsError(Code::AlreadyExists); }
    static FsError file_too_large(std::uint64_t size) { return FsError(Code::FileTooLarge, size); }
    static FsError invalid_utf8() { return FsError(Code::InvalidUtf8); }
    static FsError watch_handle_not_found() { return FsError(Code::WatchHandleNotFound); }
    static FsError trash(std::string text) { return FsError(Code::Trash, std::move(text)); }
    static FsError watcher(std::string text) { return FsError(Code::Watcher, std::move(text)); }
    static FsError io(std::string text) { return FsError(Code::Io, std::move(text)); }

    Code code() const { return code_; }
    std::string_view code_name() const;
    // The text of trash, watcher and io; empty for the others.
    const std::string& text() const;
    // The size of file_too_large; 0 for the others.
    std::uint64_t size() const;

    json::Value to_json_value() const;
    friend bool operator==(const FsError&, const FsError&) = default;

private:
    using Data = std::variant<std::monostate, std::string, std::uint64_t>;
    explicit FsError(Code code, Data data = {}) : code_(code), data_(std::move(data)) {}

    Code code_;
    Data data_;
};

}  // namespace quellorn::errors
