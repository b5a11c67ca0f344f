// No managed state: each call reaches the credential store afresh. Errors are
// plain texts. The token never appears in an error or anywhere but the reply of
// auth_token_get.
#include "app/commands/token_wrappers.hpp"

#include <string>

#include "app/invocation.hpp"
#include "secrets/session_token.hpp"

namespace quellorn::app::commands {

namespace {

void invoke_auth_token_get(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "auth_token_get", env.states);
    inv.answer(secrets::read_session_token());
}

void invoke_auth_token_set(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "auth_token_set", env.states);
    auto token = inv.arg<std::string>("token");
    if (!token) return;
    inv.answer(secrets::store_session_token(*token));
}

void invoke_auth_token_clear(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "auth_token_clear", env.states);
    inv.answer(secrets::delete_session_token());
}

}  // namespace

std::span<const CommandEntry> token_commands() {
    using enum RunMode;
    static const CommandEntry kCommands[] = {
        {"auth_token_clear", Synchronous, invoke_auth_token_clear},
        {"auth_token_get", Synchronous, invoke_auth_token_get},
        {"auth_token_set", Synchronous, invoke_auth_token_set},
    };
    return kCommands;
}

}  // namespace quellorn::app::commands
