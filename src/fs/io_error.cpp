/*
 * Sorts errno values into the error kinds that callers tell apart, and gives each kind its display
 * text. Errors without a kind of their own keep the system's wording and number, so a refused
 * access can be shown as "io: Permission denied (os error 13)".
 */
#include "fs/io_error.hpp"

#include <cerrno>
#include <cstring>

namespace quellorn::fs {

std::string os_error_text(int err) {
    char buffer[256];
    // The GNU strerror_r answers a pointer that may or may not be `buffer`.
    const char* text = ::strerror_r(err, buffer, sizeof buffer);
    return std::string(text) + " (os error " + std::to_string(err) + ")";
}

FsError from_io(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
            return FsError::not_found();
        case EEXIST:
            return FsError::already_exists();
        default:
            return FsError::io(os_error_text(err));
    }
}

std::string message_text(const FsError& error) {
    using Code = FsError::Code;
    // There is no default, so a compiler that checks enum switches can point out a code added
    // without a text. The empty string below answers a value outside the listed codes.
    switch (error.code()) {
        case Code::EmptyPath: return "path is empty";
        case Code::PathEscape: return "path escapes hive root";
        case Code::NoHiveRoot: return "no hive root registered";
        case Code::NotFound: return "not found";
        case Code::AlreadyExists: return "already exists";
        case Code::FileTooLarge: return "file too large: " + std::to_string(error.size()) + " bytes";
        case Code::InvalidUtf8: return "invalid utf-8 in file";
        case Code::WatchHandleNotFound: return "watch handle not found";
        case Code::Trash: return "trash: " + error.text();
        case Code::Watcher: return "watcher: " + error.text();
        case Code::Io: return "io: " + error.text();
    }
    return {};
}

}  // namespace quellorn::fs
