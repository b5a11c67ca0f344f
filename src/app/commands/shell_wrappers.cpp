/*
 * Adapts incoming calls to the shell operations and lists them in a table for the dispatcher. A
 * wrapper moves the call into an Invocation, reads its arguments from it, runs one shell function
 * and answers through the same Invocation. A failed read returns before the shell function runs,
 * so nothing is opened or revealed on partial arguments.
 */
#include "app/commands/shell_wrappers.hpp"
#include "app/commands/command_groups.hpp"

#include "app/invocation.hpp"
#include "platform/opener.hpp"
#include "shell/shell_commands.hpp"

namespace quellorn::app::commands {

void invoke_ping(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "ping", env.states);
    inv.succeed(shell::ping());
}

void invoke_read_self_memory(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "read_self_memory", env.states);
    inv.answer(shell::sample_self_memory());
}

void invoke_open_external(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "open_external", env.states);
    auto url = inv.arg<std::string>("url");
    if (!url) return;
    inv.answer(shell::open_external_url(*url, platform::open_with_default_handler));
}

void invoke_reveal_in_file_manager(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "reveal_in_file_manager", env.states);
    auto path = inv.arg<std::string>("path");
    if (!path) return;
    inv.answer(shell::reveal_path(*path, platform::reveal_in_file_manager));
}

void invoke_editor_open_at(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "editor_open_at", env.states);
    auto file_path = inv.arg<std::string>("filePath");
    if (!file_path) return;
    // The test covers only the read; *line and *column go on as they are, with no default filled
    // in here. Both are uint32_t, so swapping them in the call below would still compile.
    auto line = inv.optional_arg<std::uint32_t>("line");
    if (!line) return;
    auto column = inv.optional_arg<std::uint32_t>("column");
    if (!column) return;
    inv.answer(shell::editor_open_at(*inv.app(), *file_path, *line, *column));
}

}  // namespace quellorn::app::commands

namespace quellorn::app::commands {

std::span<const CommandEntry> shell_commands() {
    using enum RunMode;
    // Static storage keeps the returned span valid after the function ends; a plain local array
    // would leave it dangling.
    static constexpr CommandEntry kCommands[] = {
        {"editor_open_at", Synchronous, invoke_editor_open_at},
        {"open_external", Synchronous, invoke_open_external},
        {"ping", Synchronous, invoke_ping},
        {"read_self_memory", Synchronous, invoke_read_self_memory},
        {"reveal_in_file_manager", Synchronous, invoke_reveal_in_file_manager},
    };
    return kCommands;
}

}  // namespace quellorn::app::commands
