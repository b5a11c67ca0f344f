// Hands a web address or a file-system path to the desktop's default handler.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace quellorn::platform {

// Opens `text` (an absolute path, or an address with a scheme) with its default
// handler, as one item: never through a shell, so nothing in the text is parsed
// as options or commands. Returns once the handler was launched.
[[nodiscard]] std::expected<void, std::string> open_with_default_handler(std::string_view text);

// Shows `path` in the file manager: the item selected in its folder when the file
// manager offers that over D-Bus, else its folder opened. A file is never launched.
[[nodiscard]] std::expected<void, std::string> reveal_in_file_manager(std::string_view path);

}  // namespace quellorn::platform
