/*
 * Lets the page load and save its key bindings through two wrappers that call the shell functions
 * directly and take no managed state, and lists both in a command table.
 */
#include "app/commands/keybinding_wrappers.hpp"

#include <string>
#include <vector>

#include "app/commands/command_groups.hpp"
#include "app/invocation.hpp"
#include "shell/keybindings.hpp"

namespace quellorn::app::commands {

void invoke_read_user_bindings(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "read_user_bindings", env.states);
    inv.answer(shell::read_user_bindings());
}

// The list must be read whole before anything is written: one that cannot be read ends the wrapper
// and leaves the stored bindings alone.
void invoke_write_user_bindings(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "write_user_bindings", env.states);
    auto bindings = inv.arg<std::vector<shell::Keybinding>>("bindings");
    if (!bindings) return;
    inv.answer(shell::write_user_bindings(*bindings));
}

// The returned span points into a static table, so it outlives the call.
std::span<const CommandEntry> keybinding_commands() {
    using enum RunMode;
    static constexpr CommandEntry kCommands[] = {
        {"read_user_bindings", Synchronous, invoke_read_user_bindings},
        {"write_user_bindings", Synchronous, invoke_write_user_bindings},
    };
    return kCommands;
}

}  // namespace quellorn::app::commands
