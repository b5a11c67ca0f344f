// Diagnostic events of the git commands (target "quellorn_desktop_lib::git::commands").
// Nothing collects them by default; QUELLORN_GIT_DEBUG=1 writes them to stderr.
#pragma once

#include <chrono>
#include <string_view>

namespace quellorn::git {

// "git command" with the root as sent, the command's name and its duration.
void report_command(std::string_view root, std::string_view command, std::chrono::steady_clock::time_point started);

}  // namespace quellorn::git
