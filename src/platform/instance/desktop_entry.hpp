// The desktop entry that makes "quellorn://" links start the program.
#pragma once

#include <string>
#include <string_view>

namespace quellorn::platform {

inline constexpr std::string_view kSchemeMimeType = "x-scheme-handler/quellorn";
inline constexpr std::string_view kDesktopFileName = "quellorn.desktop";

// `path` as one quoted argument of an Exec key, written as it must stand in the file:
// quoting escapes for `"` `` ` `` `$` `\`, "%" doubled (field codes are expanded before
// the quotes are undone), then the key-file escapes for backslash and control characters.
std::string desktop_exec_argument(std::string_view path);

// The whole entry: `exe` started with the link as its only argument (%u).
std::string scheme_handler_desktop_entry(std::string_view exe);

}  // namespace quellorn::platform
