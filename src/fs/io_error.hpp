// Operating-system failures as the file-system service reports them.
#pragma once

#include <string>

#include "errors/fs_error.hpp"

namespace quellorn::fs {

using errors::FsError;

// The system's description of `err` followed by " (os error N)", e.g.
// "Permission denied (os error 13)".
std::string os_error_text(int err);

// ENOENT and ENOTDIR (a name on the way is not a folder) give not_found, EEXIST
// gives already_exists, every other error io with os_error_text.
FsError from_io(int err);

// The display text of an error, as other areas put it into their own messages:
// "path is empty", "file too large: 12 bytes", "io: is a directory", ...
std::string message_text(const FsError& error);

}  // namespace quellorn::fs
