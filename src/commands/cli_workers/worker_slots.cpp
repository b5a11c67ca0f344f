/*
 * Turns a spawn request into a stored slot row. spawn_worker_slot cleans the request and checks
 * the CLI against the registry before the database is touched, then add_cli_slot checks the hive,
 * picks the index and inserts the row in one transaction. Store errors travel back as values and
 * are translated to the command's error type only at the outer step, so add_cli_slot can be used
 * without the registry.
 */
#include "commands/cli_workers/worker_slots.hpp"

#include <uuid/uuid.h>

#include "json/writer.hpp"
#include "util/text.hpp"

namespace quellorn::workers {

namespace {

std::string new_slot_id() {
    uuid_t raw;
    uuid_generate_random(raw);
    // A UUID in text form has 36 characters, and uuid_unparse_lower adds the terminating null.
    char text[37];
    uuid_unparse_lower(raw, text);
    return text;
}

std::optional<std::string> trimmed_or_none(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    const std::string_view trimmed = util::trim(*value);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

}  // namespace

void write_json(std::string& out, const WorkerSlot& slot) {
    json::ObjectWriter(out)
        .field("slot_id", slot.slot_id)
        .field("slot_index", slot.slot_index)
        .field("hive_id", slot.hive_id)
        .field("cli_id", slot.cli_id)
        .field("model_variant", slot.model_variant)
        .field("working_dir", slot.working_dir)
        .field("custom_command", slot.custom_command)
        .end();
}

db::DbResult<WorkerSlot> add_cli_slot(db::Db& db, const std::string& hive_id, const WorkerSpawnConfig& config,
                                      const SecondsClock& now) {
    // Trimming serves only this test: the row keeps cli_id exactly as passed, so the caller must
    // have trimmed it, as spawn_worker_slot does.
    if (util::trim(config.cli_id).empty()) return std::unexpected(db::DbError::invalid("cli_id cannot be empty"));
    return db.with_lock([&](db::Session& session) -> db::DbResult<WorkerSlot> {
        return session.transaction([&]() -> db::DbResult<WorkerSlot> {
            auto live = session.query_one("SELECT COUNT(*) FROM hives WHERE id = ?1 AND archived_at IS NULL",
                                          [](db::sqlite::Row& row) { return row.int64(0); }, hive_id);
            if (!live) return std::unexpected(std::move(live.error()));
            if (*live == 0) return std::unexpected(db::DbError::not_found("hive " + hive_id));
            // MAX over no rows still yields one row, holding NULL, so the column is read as an
            // optional. The first star below opens the query result, the second the index itself.
            // Indexes 0, 1 and 4 give 5, so gaps are not filled; a hive without slots gives 0.
            auto highest = session.query_one("SELECT MAX(slot_index) FROM hive_clis WHERE hive_id = ?1",
                                             [](db::sqlite::Row& row) { return row.opt_int64(0); }, hive_id);
            if (!highest) return std::unexpected(std::move(highest.error()));
            WorkerSlot slot{new_slot_id(), *highest ? **highest + 1 : 0, hive_id, config.cli_id,
                            config.model_variant, config.working_dir, config.custom_command};
            // The values follow the order of the SQL placeholders, not that of the struct: hive_id
            // comes before slot_index here. The slot's slot_id and cli_id are stored in the
            // columns id and cli_name.
            auto inserted = session.execute(
                "INSERT INTO hive_clis (id, hive_id, slot_index, cli_name, model_variant, working_dir, "
                "custom_command, current_status, spawned_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'idle', NULL)",
                slot.slot_id, slot.hive_id, slot.slot_index, slot.cli_id, slot.model_variant, slot.working_dir,
                slot.custom_command);
            if (!inserted) return std::unexpected(std::move(inserted.error()));
            auto touched = session.execute("UPDATE hives SET updated_at = ?2 WHERE id = ?1", hive_id, now());
            if (!touched) return std::unexpected(std::move(touched.error()));
            return slot;
        });
    });
}

// What execute returns on success is dropped, so the caller cannot tell a deleted slot from one
// that was never there.
db::DbResult<void> remove_cli_slot(db::Db& db, const std::string& slot_id) {
    auto removed = db.with_lock(
        [&](db::Session& session) { return session.execute("DELETE FROM hive_clis WHERE id = ?1", slot_id); });
    if (!removed) return std::unexpected(std::move(removed.error()));
    return {};
}

// An archived hive h1, which add_cli_slot reports as NotFound "hive h1", therefore leaves as
// "invalid".
errors::WorkerSpawnError to_worker_spawn_error(const db::DbError& error) {
    if (error.kind == db::DbErrorKind::NotFound || error.kind == db::DbErrorKind::Invalid)
        return errors::WorkerSpawnError::invalid(error.message);
    return errors::WorkerSpawnError::db(error.display());
}

std::expected<WorkerSlot, errors::WorkerSpawnError> spawn_worker_slot(const std::string& hive_id,
                                                                      const WorkerSpawnConfig& config, db::Db& db,
                                                                      const cli::CliRegistry& registry,
                                                                      const SecondsClock& now) {
    const std::string cli_id(util::trim(config.cli_id));
    if (cli_id.empty()) return std::unexpected(errors::WorkerSpawnError::invalid("cli_id cannot be empty"));
    if (registry.find(cli_id) == nullptr) return std::unexpected(errors::WorkerSpawnError::unknown_cli(cli_id));
    // From here on only the cleaned copy is used, so a model variant of two spaces is stored as
    // absent, not as blank text.
    const WorkerSpawnConfig cleaned{cli_id, trimmed_or_none(config.model_variant), trimmed_or_none(config.working_dir),
                                    trimmed_or_none(config.custom_command)};
    auto slot = add_cli_slot(db, hive_id, cleaned, now);
    if (!slot) return std::unexpected(to_worker_spawn_error(slot.error()));
    return std::move(*slot);
}

}  // namespace quellorn::workers
