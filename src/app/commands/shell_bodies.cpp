/*
 * Pairs the shell's URL and path operations with the platform functions they call, so callers pass
 * one string and get the result unchanged.
 */
#include "app/commands/shell_bodies.hpp"

#include "platform/opener.hpp"
#include "shell/shell_commands.hpp"

namespace quellorn::app::commands {

std::expected<void, std::string> open_in_browser(const std::string& url) {
    return shell::open_external_url(url, platform::open_with_default_handler);
}

std::expected<void, std::string> show_in_file_manager(const std::string& path) {
    return shell::reveal_path(path, platform::reveal_in_file_manager);
}

}  // namespace quellorn::app::commands
