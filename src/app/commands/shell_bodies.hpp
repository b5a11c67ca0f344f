// The shell's commands that hand something to the desktop.
#pragma once

#include <expected>
#include <string>

namespace quellorn::app::commands {

// open_external: an http(s) address in the default browser.
[[nodiscard]] std::expected<void, std::string> open_in_browser(const std::string& url);
// reveal_in_file_manager: an existing file or folder shown in its folder.
[[nodiscard]] std::expected<void, std::string> show_in_file_manager(const std::string& path);

}  // namespace quellorn::app::commands
