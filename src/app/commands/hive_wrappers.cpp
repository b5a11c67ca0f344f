// Each wrapper reads its arguments in order, then takes its managed state
// (`db`, and `pool` after it for hive_archive), calls one body and answers its
// result as JSON or its error: DbError as {"kind","message"}, the launch's own
// HiveLaunchError likewise.
#include "app/commands/hive_wrappers.hpp"

#include <string>

#include "app/invocation.hpp"
#include "db/db.hpp"
#include "db/store/recent_store.hpp"
#include "hives/hive_launch.hpp"
#include "hives/hive_names.hpp"
#include "hives/hive_store.hpp"
#include "pty/pty_pool.hpp"

namespace quellorn::app::commands {

namespace {

using db::Db;

// The name given to Invocation repeats the one in the table at the end, so a rename has to change
// both. When `input` cannot be read, the wrapper ends before it takes the database, and nothing is
// created.
void invoke_hive_create(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "hive_create", env.states);
    auto input = inv.arg<hives::CreateHiveInput>("input");
    if (!input) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(hives::hive_create(*db, *input));
}

// The id is passed on unchecked: how an unknown or empty id is answered is up to the store's
// hive_get.
void invoke_hive_get(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "hive_get", env.states);
    auto id = inv.arg<std::string>("id");
    if (!id) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(hives::hive_get(*db, *id));
}

// With no arguments to read, a missing `db` is the one thing that stops this before the list is
// made.
void invoke_hive_list(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "hive_list", env.states);
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(hives::hive_list(*db));
}

// There is no separate id argument, unlike the layout update below: `input` is all the store is
// given.
void invoke_hive_update(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "hive_update", env.states);
    auto input = inv.arg<hives::UpdateHiveInput>("input");
    if (!input) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(hives::hive_update(*db, *input));
}

// The order of reads decides which failure comes first: a call lacking both `id` and `layoutJson`
// stops at `id`. The layout is taken as a plain string and is not parsed here, so text that is not
// JSON reaches the store as it came.
void invoke_hive_update_layout(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "hive_update_layout", env.states);
    auto id = inv.arg<std::string>("id");
    if (!id) return;
    auto layout = inv.arg<std::string>("layoutJson");
    if (!layout) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(hives::hive_update_layout(*db, *id, *layout));
}

// Both states are taken before the store is called, so a missing `pool` leaves the record
// untouched rather than archived with its terminals still running.
void invoke_hive_archive(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "hive_archive", env.states);
    auto id = inv.arg<std::string>("id");
    if (!id) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    auto pool = inv.state<pty::PtyPool>("pool");
    if (!pool) return;
    // The store gets the kill as a callback and so needs no knowledge of the pool. The callback
    // refers to the local `pool`, so it must not be kept beyond this call. A failed kill is not
    // reported, because its result is discarded.
    inv.answer(hives::hive_archive(*db, *id, [&](std::string_view hive_id) { (void)pool->kill_hive(hive_id); }));
}

// The answer holds only for the moment of the call. Creating the hive is a separate command, so
// another create can take the name in between.
void invoke_hive_name_available(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "hive_name_available", env.states);
    auto name = inv.arg<std::string>("name");
    if (!name) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(hives::hive_name_available(*db, *name));
}

// The launch is given the database and the configuration but no pool, so no terminal is started
// through `pool` here.
void invoke_hive_launch(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "hive_launch", env.states);
    auto config = inv.arg<hives::HiveLaunchConfig>("config");
    if (!config) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(hives::hive_launch(*db, *config));
}

// The key read here is `hiveId`, while hive_get and hive_archive read `id`; the page has to send
// each under its own key.
void invoke_hive_list_clis(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "hive_list_clis", env.states);
    auto hive_id = inv.arg<std::string>("hiveId");
    if (!hive_id) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(hives::hive_list_clis(*db, *hive_id));
}

// Needs no state and cannot fail once its argument is read.
void invoke_recent_hives_ad_hoc_id(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "recent_hives_ad_hoc_id", env.states);
    auto path = inv.arg<std::string>("path");
    if (!path) return;
    // succeed takes a plain value, where answer takes a result that may hold an error.
    inv.succeed(store::recent_hives_ad_hoc_id(*path));
}

}  // namespace

// The span does not own the entries. They are static, so it stays valid after the return and each
// call gives the same table.
std::span<const CommandEntry> hive_commands() {
    using enum RunMode;
    // A wrapper can be reached only through its entry here, as the wrappers are local to this
    // file. The entries are sorted by name within the hive_ group.
    static const CommandEntry kCommands[] = {
        {"hive_archive", Synchronous, invoke_hive_archive},
        {"hive_create", Synchronous, invoke_hive_create},
        {"hive_get", Synchronous, invoke_hive_get},
        {"hive_launch", Synchronous, invoke_hive_launch},
        {"hive_list", Synchronous, invoke_hive_list},
        {"hive_list_clis", Synchronous, invoke_hive_list_clis},
        {"hive_name_available", Synchronous, invoke_hive_name_available},
        {"hive_update", Synchronous, invoke_hive_update},
        {"hive_update_layout", Synchronous, invoke_hive_update_layout},
        {"recent_hives_ad_hoc_id", Synchronous, invoke_recent_hives_ad_hoc_id},
    };
    return kCommands;
}

}  // namespace quellorn::app::commands
