// Which host commands ("plugin:<namespace>|<command>") the page may call.
// The program's own commands are never looked up here.
#pragma once

#include <span>
#include <string_view>

namespace quellorn::config {

// The full names the main window may call, sorted.
std::span<const std::string_view> allowed_host_commands();

// True when `full_name` may run for a call from the window `window_label` whose
// page is local content served from the embedded assets.
bool host_command_allowed(std::string_view full_name, std::string_view window_label, bool from_local_content);

}  // namespace quellorn::config
