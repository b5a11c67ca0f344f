// Worker-slot and agent-CLI commands that adapt their bodies' forms.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "commands/cli_workers/worker_slots.hpp"
#include "db/db.hpp"
#include "errors/worker_spawn_error.hpp"
#include "services/cli_detection/cli_detection.hpp"
#include "services/cli_registry/cli_registry.hpp"

namespace quellorn::app::commands {

// worker_remove_slot: a store failure answers as a WorkerSpawnError.
[[nodiscard]] std::expected<void, errors::WorkerSpawnError> remove_worker_slot(db::Db& db, const std::string& slot_id);

// cli_detect_all / cli_detect_one: from the cache while fresh, unless `force`.
std::vector<cli::CliDetection> detect_all_clis(const cli::CliRegistry& registry, db::Db& db, std::optional<bool> force);
[[nodiscard]] std::expected<cli::CliDetection, std::string> detect_one_cli(
    const cli::CliRegistry& registry, db::Db& db, const std::string& cli_id, std::optional<bool> force);

}  // namespace quellorn::app::commands
