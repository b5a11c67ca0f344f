/*
 * Fits worker-slot removal and CLI detection to the forms their commands answer with, turning
 * store errors into WorkerSpawnError and an optional `force` into a plain flag.
 */
#include "app/commands/worker_bodies.hpp"

#include "services/cli_detection/detection_cache.hpp"

namespace quellorn::app::commands {

std::expected<void, errors::WorkerSpawnError> remove_worker_slot(db::Db& db, const std::string& slot_id) {
    // Whatever value a successful removal carries is dropped; only its error is passed on,
    // converted.
    auto removed = workers::remove_cli_slot(db, slot_id);
    if (!removed) return std::unexpected(workers::to_worker_spawn_error(removed.error()));
    return {};
}

std::vector<cli::CliDetection> detect_all_clis(const cli::CliRegistry& registry, db::Db& db, std::optional<bool> force) {
    // A `force` of none counts as false, and the detection options are taken anew on each call.
    return cli::cli_detect_all(registry, db, force.value_or(false), cli::detect_options_now());
}

std::expected<cli::CliDetection, std::string> detect_one_cli(const cli::CliRegistry& registry, db::Db& db,
                                                             const std::string& cli_id, std::optional<bool> force) {
    return cli::cli_detect_one(registry, db, cli_id, force.value_or(false), cli::detect_options_now());
}

}  // namespace quellorn::app::commands
