/*
 * Decides which task ids and file names may become parts of a path on disk. Ids are accepted or
 * refused as they stand, whereas file names are first stripped of separators and NUL, then trimmed
 * and checked.
 */
#include "tasks/attachment_names.hpp"

#include <algorithm>

#include "util/text.hpp"

namespace quellorn::tasks {

bool is_valid_attachment_task_id(std::string_view task_id) {
    if (task_id.empty() || task_id.size() > 64) return false;
    return std::all_of(task_id.begin(), task_id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

std::string sanitize_attachment_filename(std::string_view filename) {
    std::string out;
    out.reserve(filename.size());
    for (char c : filename)
        if (c != '\0' && c != '/' && c != '\\') out += c;
    return out;
}

db::DbResult<std::string> clean_attachment_filename(std::string_view filename) {
    const std::string sanitized = sanitize_attachment_filename(filename);
    // Trimming and the dot checks follow the stripping, since removing characters can expose them:
    // "/ .. /" becomes " .. ", then "..", and is refused.
    const std::string_view cleaned = util::trim(sanitized);
    if (cleaned.empty() || cleaned == "." || cleaned == "..")
        return std::unexpected(db::DbError::invalid("filename is empty or unsafe"));
    // The limit counts bytes, not characters: 108 two-byte UTF-8 letters make 216 and are too
    // long.
    if (cleaned.size() > kFilenameMaxBytes)
        return std::unexpected(db::DbError::invalid("filename too long (max " + std::to_string(kFilenameMaxBytes) + ")"));
    return std::string(cleaned);
}

}  // namespace quellorn::tasks
