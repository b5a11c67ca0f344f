// Both commands answer a store failure as a WorkerSpawnError: NotFound and
// Invalid as "invalid" with their own text, anything else as "db".
#include "app/commands/worker_wrappers.hpp"

#include <string>

#include "app/invocation.hpp"
#include "commands/cli_workers/worker_slots.hpp"
#include "db/db.hpp"
#include "db/open.hpp"
#include "services/cli_registry/cli_registry.hpp"

namespace quellorn::app::commands {

namespace {

// Both arguments are read before either state is taken, so a malformed `config` is reported even
// when a state is missing too. The names "db" and "registry" only serve the error text; the
// objects are found by type.
void invoke_worker_spawn(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "worker_spawn", env.states);
    auto hive_id = inv.arg<std::string>("hiveId");
    if (!hive_id) return;
    auto config = inv.arg<workers::WorkerSpawnConfig>("config");
    if (!config) return;
    auto db = inv.state<db::Db>("db");
    if (!db) return;
    auto registry = inv.state<cli::CliRegistry>("registry");
    if (!registry) return;
    // The clock is passed as a function, not as a time read here.
    inv.answer(workers::spawn_worker_slot(*hive_id, *config, *db, *registry, db::system_unix_seconds));
}

void invoke_worker_remove_slot(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "worker_remove_slot", env.states);
    auto slot_id = inv.arg<std::string>("slotId");
    if (!slot_id) return;
    auto db = inv.state<db::Db>("db");
    if (!db) return;
    // The outcome is unpacked by hand instead of going through `answer`, because the store's error
    // must first become a WorkerSpawnError. On success the removal's own value is dropped and the
    // page gets null.
    auto removed = workers::remove_cli_slot(*db, *slot_id);
    if (!removed) return inv.fail(workers::to_worker_spawn_error(removed.error()));
    inv.succeed(NoValue{});
}

}  // namespace

std::span<const CommandEntry> worker_commands() {
    using enum RunMode;
    // The returned span refers to this array, so it must be static.
    static constexpr CommandEntry kCommands[] = {
        {"worker_remove_slot", Synchronous, invoke_worker_remove_slot},
        {"worker_spawn", Synchronous, invoke_worker_spawn},
    };
    return kCommands;
}

}  // namespace quellorn::app::commands
