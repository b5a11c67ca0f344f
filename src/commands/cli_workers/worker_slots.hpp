// Worker slots added to and removed from a live hive: worker_spawn checks the
// CLI against the registry and adds a slot row; worker_remove_slot deletes one.
// Neither starts a process: the page opens a terminal pane for the new slot.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "db/db.hpp"
#include "errors/worker_spawn_error.hpp"
#include "json/describe.hpp"
#include "services/cli_registry/cli_registry.hpp"

namespace quellorn::workers {

// The `config` argument of worker_spawn; null reads as absent.
struct WorkerSpawnConfig {
    std::string cli_id;
    std::optional<std::string> model_variant;
    std::optional<std::string> working_dir;
    std::optional<std::string> custom_command;
};

inline auto json_record(json::Tag<WorkerSpawnConfig>) {
    using T = WorkerSpawnConfig;
    return json::record("WorkerSpawnConfig", json::required("cli_id", &T::cli_id),
                        json::optional_defaulted("model_variant", &T::model_variant),
                        json::optional_defaulted("working_dir", &T::working_dir),
                        json::optional_defaulted("custom_command", &T::custom_command));
}

// The slot just stored.
struct WorkerSlot {
    std::string slot_id;
    std::int64_t slot_index = 0;
    std::string hive_id;
    std::string cli_id;
    std::optional<std::string> model_variant;
    std::optional<std::string> working_dir;
    std::optional<std::string> custom_command;

    friend bool operator==(const WorkerSlot&, const WorkerSlot&) = default;
};
void write_json(std::string& out, const WorkerSlot& slot);

// Unix seconds, for the hive's updated_at.
using SecondsClock = std::function<std::int64_t()>;

// Adds one slot at the end of the hive's slots (the highest index plus one, 0
// for the first) with a new UUID, in one transaction that also checks that the
// hive exists and is not archived and touches its updated_at. A blank CLI id is
// Invalid "cli_id cannot be empty"; an unknown or archived hive NotFound "hive <id>".
[[nodiscard]]
db::DbResult<WorkerSlot> add_cli_slot(db::Db& db, const std::string& hive_id, const WorkerSpawnConfig& config,
                                      const SecondsClock& now);

// Deletes the slot with this id; an id that names no slot is no error.
[[nodiscard]] db::DbResult<void> remove_cli_slot(db::Db& db, const std::string& slot_id);

// The store's error as the worker commands answer it: NotFound and Invalid as
// "invalid" with their own text, the others as "db" with their display text.
errors::WorkerSpawnError to_worker_spawn_error(const db::DbError& error);

// worker_spawn: trims the CLI id (blank: invalid) and looks it up exactly in the
// registry (absent: unknown_cli with the trimmed id), trims the optional members
// (blank ones become absent), then adds the slot.
[[nodiscard]]
std::expected<WorkerSlot, errors::WorkerSpawnError> spawn_worker_slot(const std::string& hive_id,
                                                                      const WorkerSpawnConfig& config, db::Db& db,
                                                                      const cli::CliRegistry& registry,
                                                                      const SecondsClock& now);

}  // namespace quellorn::workers
