// The program's commands by area, as app/command_table.cpp declares them. A
// test can put a dispatcher together from the groups it needs.
#pragma once

#include <array>
#include <span>

#include "app/dispatcher.hpp"

namespace quellorn::app::commands {

// These functions return views, not owned tables, so a definition must return a span over storage
// that outlives the call.
std::span<const CommandEntry> shell_commands();
std::span<const CommandEntry> keybinding_commands();
std::span<const CommandEntry> store_commands();
std::span<const CommandEntry> hive_commands();
std::span<const CommandEntry> task_commands();
std::span<const CommandEntry> worker_commands();
std::span<const CommandEntry> cli_commands();
std::span<const CommandEntry> pty_commands();
std::span<const CommandEntry> fs_commands();
std::span<const CommandEntry> git_commands();
std::span<const CommandEntry> token_commands();
std::span<const CommandEntry> treesitter_commands();
std::span<const CommandEntry> memory_commands();
std::span<const CommandEntry> search_commands();

// The size is written by hand. A fifteenth initializer without raising 14 fails to compile, but
// raising it to 15 without adding an initializer leaves a silent empty span at the end.
inline std::array<std::span<const CommandEntry>, 14> all_command_groups() {
    return {shell_commands(),  keybinding_commands(), store_commands(), hive_commands(), task_commands(),
            worker_commands(), cli_commands(),        pty_commands(),   fs_commands(),   git_commands(),
            token_commands(), treesitter_commands(), memory_commands(), search_commands()};
}

}  // namespace quellorn::app::commands
