// Reading and writing the user's key bindings file from the page.
#pragma once

#include "app/dispatcher.hpp"

namespace quellorn::app::commands {

void invoke_read_user_bindings(CommandCall call, const CommandEnv& env);
void invoke_write_user_bindings(CommandCall call, const CommandEnv& env);

}  // namespace quellorn::app::commands
