// rg_search as the table binds it: the body needs the runtime it starts its
// reader or in-process search on, which bind<> does not hand out.
#pragma once

#include "app/dispatcher.hpp"
#include "runtime/command_call.hpp"

namespace quellorn::app::commands {

// Reads `opts`, takes `roots` and `handles`, and runs the body on the blocking
// pool (it may wait for a search it replaces).
void start_text_search(runtime::CommandCall call, const CommandEnv& env);

}  // namespace quellorn::app::commands
