// The program's commands, by name. A command joins this table when its body exists.
#include "app/commands/shell_wrappers.hpp"
#include "app/dispatcher.hpp"

namespace quellorn::app {
namespace {

using enum RunMode;
using namespace commands;

constexpr CommandEntry kCommands[] = {
    {"editor_open_at", Synchronous, invoke_editor_open_at},
    {"open_external", Synchronous, invoke_open_external},
    {"ping", Synchronous, invoke_ping},
    {"read_self_memory", Synchronous, invoke_read_self_memory},
    {"reveal_in_file_manager", Synchronous, invoke_reveal_in_file_manager},
};

}  // namespace

std::span<const CommandEntry> command_table() { return kCommands; }

}  // namespace quellorn::app
