// Each wrapper reads its arguments in order, then takes `pool` (and, for a
// spawn, `roots`), calls one operation of the pool and answers its result, or
// its PtyError as {"kind", "message"}.
#include "app/commands/pty_wrappers.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "app/invocation.hpp"
#include "fs/hive_roots.hpp"
#include "pty/pty_pool.hpp"
#include "pty/shells.hpp"

namespace quellorn::app::commands {

namespace {

using pty::PtyPool;

// Both `pool` and `roots` have to be at hand before the spawn, because the working folder is
// checked against the registered roots as part of it.
void invoke_pty_spawn(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "pty_spawn", env.states);
    auto opts = inv.arg<pty::SpawnOpts>("opts");
    if (!opts) return;
    auto pool = inv.state<PtyPool>("pool");
    if (!pool) return;
    auto roots = inv.state<fs::HiveRoots>("roots");
    if (!roots) return;
    // Every refusal of the sandbox, whatever its reason, is cwd_outside_hive_root.
    const pty::HiveRootResolver resolve = [&](std::string_view cwd) -> std::optional<std::filesystem::path> {
        // On success the folder handed on is the resolved one, not the text the page sent.
        auto folder = roots->resolve(cwd);
        if (!folder) return std::nullopt;
        return std::filesystem::path(*folder);
    };
    // The options are moved out, so `opts` must not be read after this. The resolver refers to the
    // local `roots` and is good only during this call.
    inv.answer(pty::spawn_pty_in_hive_root(*pool, resolve, std::move(*opts)));
}

// The data arrives as numbers that must each fit in a byte, 0 to 255.
void invoke_pty_write(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "pty_write", env.states);
    auto id = inv.arg<std::string>("id");
    if (!id) return;
    auto data = inv.arg<std::vector<std::uint8_t>>("data");
    if (!data) return;
    auto pool = inv.state<PtyPool>("pool");
    if (!pool) return;
    // The numbers 108, 115, 13 become the three bytes of "ls" and a carriage return. The length
    // comes from the list, so a 0 among them does not cut the input short, and an empty list gives
    // an empty view. The bytes still belong to `data`, which lives until the wrapper returns.
    const std::string_view bytes(reinterpret_cast<const char*>(data->data()), data->size());
    inv.answer(pool->write(*id, bytes));
}

// The count is passed on as sent: it is not compared here with what the session has put out, so
// the pool has to deal with a count that is too high.
void invoke_pty_ack(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "pty_ack", env.states);
    auto id = inv.arg<std::string>("id");
    if (!id) return;
    auto units = inv.arg<std::uint64_t>("units");
    if (!units) return;
    auto pool = inv.state<PtyPool>("pool");
    if (!pool) return;
    inv.answer(pool->acknowledge(*id, *units));
}

// Columns come before rows, both in the arguments and in the call to the pool. They share one
// type, so swapping them would still compile.
void invoke_pty_resize(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "pty_resize", env.states);
    auto id = inv.arg<std::string>("id");
    if (!id) return;
    // Sixteen bits hold 0 to 65535. A zero fits the type and is passed on, so it is the pool that
    // decides about it.
    auto cols = inv.arg<std::uint16_t>("cols");
    if (!cols) return;
    auto rows = inv.arg<std::uint16_t>("rows");
    if (!rows) return;
    auto pool = inv.state<PtyPool>("pool");
    if (!pool) return;
    inv.answer(pool->resize(*id, *cols, *rows));
}

// Ends one session by its own id and can answer an error, unlike the kill of a whole hive below.
void invoke_pty_kill(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "pty_kill", env.states);
    auto id = inv.arg<std::string>("id");
    if (!id) return;
    auto pool = inv.state<PtyPool>("pool");
    if (!pool) return;
    inv.answer(pool->kill(*id));
}

void invoke_pty_kill_hive(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "pty_kill_hive", env.states);
    auto hive_id = inv.arg<std::string>("hiveId");
    if (!hive_id) return;
    auto pool = inv.state<PtyPool>("pool");
    if (!pool) return;
    // kill_hive gives a plain value with no error to pass on, hence succeed. hive_archive calls
    // the same operation but drops that value.
    inv.succeed(pool->kill_hive(*hive_id));
}

// Takes no arguments and reads only the pool, so without a `pool` there is nothing to answer from.
void invoke_read_pty_pool_stats(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "read_pty_pool_stats", env.states);
    auto pool = inv.state<PtyPool>("pool");
    if (!pool) return;
    inv.succeed(pool->stats());
}

// Needs neither arguments nor state, so nothing can end this wrapper before the shells are looked
// up.
void invoke_detect_shells(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "detect_shells", env.states);
    inv.succeed(pty::find_installed_shells());
}

}  // namespace

// The entries are static, so the span returned here stays valid for as long as the program runs.
std::span<const CommandEntry> pty_commands() {
    using enum RunMode;
    // Each name is also written in its wrapper's Invocation, and the two have to be kept the same.
    // The entries are in alphabetical order, and all of them run as Synchronous, the spawn and the
    // shell search included.
    static constexpr CommandEntry kCommands[] = {
        {"detect_shells", Synchronous, invoke_detect_shells},
        {"pty_ack", Synchronous, invoke_pty_ack},
        {"pty_kill", Synchronous, invoke_pty_kill},
        {"pty_kill_hive", Synchronous, invoke_pty_kill_hive},
        {"pty_resize", Synchronous, invoke_pty_resize},
        {"pty_spawn", Synchronous, invoke_pty_spawn},
        {"pty_write", Synchronous, invoke_pty_write},
        {"read_pty_pool_stats", Synchronous, invoke_read_pty_pool_stats},
    };
    return kCommands;
}

}  // namespace quellorn::app::commands
