// Edits the user's mimeapps.list, the file that names default handlers.
#pragma once

#include <string>
#include <string_view>

namespace quellorn::platform {

// Returns `text` with `mime_type=desktop_id` set in its [Default Applications] group:
// an existing entry for the type is replaced in place, a missing one is added at the
// end of the group, a missing group is appended. Every other line stays as it was.
std::string with_default_application(std::string_view text, std::string_view mime_type, std::string_view desktop_id);

}  // namespace quellorn::platform
