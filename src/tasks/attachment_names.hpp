// The names under which attachments are kept on disk: the task's folder name
// and the cleaned file name.
#pragma once

#include <string>
#include <string_view>

#include "db/db_error.hpp"

namespace quellorn::tasks {

// An attachment's id: "att_" and a hyphenated UUID.
inline constexpr std::string_view kAttachmentIdPrefix = "att_";
inline constexpr std::size_t kAttachmentIdBytes = kAttachmentIdPrefix.size() + 36;
// A file is stored as "<attachment id>-<name>", which the file system takes up
// to 255 bytes long: the name may have what the id and "-" leave.
inline constexpr std::size_t kFilenameMaxBytes = 255 - kAttachmentIdBytes - 1;

// 1 to 64 bytes of ASCII letters, digits, "-" and "_": safe as a folder name.
bool is_valid_attachment_task_id(std::string_view task_id);

// The name without any NUL, "/" or "\", wherever they stand.
std::string sanitize_attachment_filename(std::string_view filename);

// The sanitized name trimmed of white space; Invalid "filename is empty or unsafe"
// (empty, "." or "..") or "filename too long (max 214)" (over kFilenameMaxBytes).
[[nodiscard]] db::DbResult<std::string> clean_attachment_filename(std::string_view filename);

}  // namespace quellorn::tasks
