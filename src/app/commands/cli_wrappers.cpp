// cli_registry_get and cli_detection_invalidate answer on the command thread;
// the two detections run as asynchronous commands whose probes (up to two
// seconds each) wait on the runtime's blocking pool.
#include "app/commands/cli_wrappers.hpp"

#include <memory>
#include <optional>
#include <string>

#include "app/invocation.hpp"
#include "db/db.hpp"
#include "services/cli_detection/detection_cache.hpp"
#include "services/cli_registry/cli_registry.hpp"

namespace quellorn::app::commands {

namespace {

// The two layers of id differ: an empty outer optional ends the call here, while an absent id is
// an empty inner optional that goes on to get_json.
void invoke_cli_registry_get(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "cli_registry_get", env.states);
    auto id = inv.optional_arg<std::string>("id");
    if (!id) return;
    auto registry = inv.state<cli::CliRegistry>("registry");
    if (!registry) return;
    inv.answer(registry->get_json(*id));
}

// Arguments and states are gathered before anything is queued, so a call that lacks one never
// reaches the pool.
void invoke_cli_detect_all(CommandCall call, const CommandEnv& env) {
    auto inv = std::make_shared<Invocation>(std::move(call), "cli_detect_all", env.states);
    auto force = inv->optional_arg<bool>("force");
    if (!force) return;
    auto registry = inv->state<cli::CliRegistry>("registry");
    if (!registry) return;
    auto db = inv->state<db::Db>("db");
    if (!db) return;
    // The shared Invocation and state pointers keep their objects alive after this function
    // returns. The capture list is evaluated here, so detect_options_now() runs before the task is
    // queued; an absent force becomes false.
    env.runtime.spawn_blocking([inv, registry, db, force = force->value_or(false), options = cli::detect_options_now()] {
        inv->succeed(cli::cli_detect_all(*registry, *db, force, options));
    });
}

void invoke_cli_detect_one(CommandCall call, const CommandEnv& env) {
    auto inv = std::make_shared<Invocation>(std::move(call), "cli_detect_one", env.states);
    auto cli_id = inv->arg<std::string>("cliId");
    if (!cli_id) return;
    auto force = inv->optional_arg<bool>("force");
    if (!force) return;
    auto registry = inv->state<cli::CliRegistry>("registry");
    if (!registry) return;
    auto db = inv->state<db::Db>("db");
    if (!db) return;
    env.runtime.spawn_blocking([inv, registry, db, cli_id = std::move(*cli_id), force = force->value_or(false),
                                options = cli::detect_options_now()] {
        // The probe's result goes through answer, whereas the detection of all CLIs has no failure
        // to report and uses succeed.
        inv->answer(cli::cli_detect_one(*registry, *db, cli_id, force, options));
    });
}

void invoke_cli_detection_invalidate(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "cli_detection_invalidate", env.states);
    auto db = inv.state<db::Db>("db");
    if (!db) return;
    // No registry is needed: invalidation works on the database alone, and the page gets an empty
    // success.
    cli::cli_detection_invalidate(*db);
    inv.succeed(NoValue{});
}

}  // namespace

std::span<const CommandEntry> cli_commands() {
    using enum RunMode;
    // Static storage keeps the returned span valid after the call. Each name is repeated in its
    // wrapper's Invocation, so change both together.
    static constexpr CommandEntry kCommands[] = {
        {"cli_detect_all", Asynchronous, invoke_cli_detect_all},
        {"cli_detect_one", Asynchronous, invoke_cli_detect_one},
        {"cli_detection_invalidate", Synchronous, invoke_cli_detection_invalidate},
        {"cli_registry_get", Synchronous, invoke_cli_registry_get},
    };
    return kCommands;
}

}  // namespace quellorn::app::commands
