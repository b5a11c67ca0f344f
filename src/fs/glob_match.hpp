// Matching of ignore-file patterns as git documents them: "*" and "?" never
// cross a "/", "**" as a whole name spans any number of folders, "[...]"
// classes with "!" or "^" negation, ranges and [:name:] classes, "\" escapes.
#pragma once

#include <string_view>

namespace quellorn::fs {

// True when `pattern` matches all of `text` (a "/"-separated relative path).
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace quellorn::fs
