// Finding a program the way a shell does, for terminal sessions, shell
// detection and agent-CLI detection alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quellorn::pty {

// True when `path` names a regular file (through links) that this process may execute.
bool is_executable_file(const std::string& path);

// The full path of `name`: a name holding "/" is checked as it is; a bare name
// is looked for in each absolute folder of `search_path` (":"-separated), in
// order. Empty and relative folders are skipped, so the current folder is never
// searched. An empty name finds nothing.
std::optional<std::string> find_executable(std::string_view name, std::string_view search_path);

// The same with this process's PATH, or the system's default path when PATH is unset.
std::optional<std::string> find_executable_on_path(std::string_view name);

// This process's PATH, or the system's default path when it is unset.
std::string process_search_path();

}  // namespace quellorn::pty
