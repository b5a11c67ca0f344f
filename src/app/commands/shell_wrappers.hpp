// Wrappers of the shell's own commands.
#pragma once

#include "app/dispatcher.hpp"

namespace quellorn::app::commands {

// These take the call by value because the wrapper moves it into its Invocation; a caller hands
// the call over and gets no return value.
void invoke_ping(CommandCall call, const CommandEnv& env);
void invoke_read_self_memory(CommandCall call, const CommandEnv& env);
void invoke_open_external(CommandCall call, const CommandEnv& env);
void invoke_reveal_in_file_manager(CommandCall call, const CommandEnv& env);
void invoke_editor_open_at(CommandCall call, const CommandEnv& env);

}  // namespace quellorn::app::commands
