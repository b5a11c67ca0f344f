/*
 * Stores a launch as a hive row with numbered slot rows and answers with their ids. hive_launch
 * checks the request before it touches the database, builds the optional seeding step, and passes
 * both to db_launch_hive, which runs the writes and that step in one transaction under the
 * database lock. A seeding failure travels back twice, as the error that rolls the transaction
 * back and as a captured text that tells it apart from a database failure. The recent entries are
 * written only once the launch has succeeded.
 */
#include "hives/hive_launch.hpp"

#include <optional>

#include "db/store/recent_store.hpp"
#include "db/store/text_rules.hpp"
#include "db/store/wizard_store.hpp"
#include "hives/hive_rules.hpp"
#include "hives/hive_store.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"
#include "memory/seed.hpp"
#include "util/text.hpp"

namespace quellorn::hives {

using db::DbError;
using db::DbResult;
using db::Session;
using errors::HiveLaunchError;

namespace {

// The id follows from hive and position alone, so hive_launch can work out the ids again without
// reading the rows back: the first slot of hive "h1" is "h1:0".
std::string slot_id(std::string_view hive_id, std::size_t index) {
    return std::string(hive_id) + ":" + std::to_string(index);
}

}  // namespace

// The slot index is not written; the place in the array stands for it.
std::string launch_distribution_json(const std::vector<HiveLaunchSlot>& slots) {
    std::string out;
    json::write_list(out, slots, [](std::string& o, const HiveLaunchSlot& slot) {
        json::ObjectWriter(o)
            .field("cli_id", slot.cli_id)
            .field("model_variant", slot.model_variant)
            .field("working_dir", slot.working_dir)
            .field("custom_command", slot.custom_command)
            .end();
    });
    return out;
}

DbResult<Hive> db_launch_hive(db::Db& db, const HiveLaunchConfig& config, std::int64_t now,
                              const BeforeCommit& before_commit) {
    const std::string name(util::trim(config.name));
    return db.with_lock([&](Session& s) -> DbResult<Hive> {
        auto written = s.transaction([&]() -> DbResult<void> {
            // For a hive that already exists this changes nothing, not even updated_at. For a new
            // one, ?8 fills both timestamps with the same `now`, and shell_path starts as NULL.
            auto hive = s.execute(
                "INSERT OR IGNORE INTO hives (id, name, path, color, layout_json, current_room_preset, shell_path, "
                "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)",
                config.hive_id, name, config.path, config.color, config.layout_json, config.current_room_preset,
                nullptr, now);
            if (!hive) return std::unexpected(std::move(hive.error()));
            // Cleared first because the new rows reuse the same ids, and because a relaunch with
            // fewer slots would leave old ones behind: going from three slots to two, "h1:2" would
            // remain.
            if (auto gone = s.execute("DELETE FROM hive_clis WHERE hive_id = ?1", config.hive_id); !gone)
                return std::unexpected(std::move(gone.error()));
            for (std::size_t i = 0; i < config.slots.size(); ++i) {
                const HiveLaunchSlot& slot = config.slots[i];
                auto inserted = s.execute(
                    "INSERT INTO hive_clis (id, hive_id, slot_index, cli_name, model_variant, working_dir, "
                    "custom_command, current_status, spawned_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'idle', NULL)",
                    slot_id(config.hive_id, i), config.hive_id, static_cast<std::int64_t>(i), slot.cli_id,
                    slot.model_variant, slot.working_dir, slot.custom_command);
                if (!inserted) return std::unexpected(std::move(inserted.error()));
            }
            // An empty std::function throws when called, so a launch without a step must return
            // here.
            if (!before_commit) return {};
            // Read through the same session, so it sees the row written above although nothing is
            // committed yet.
            auto stored = db_get_hive(s, config.hive_id);
            if (!stored) return std::unexpected(std::move(stored.error()));
            return before_commit(*stored);
        });
        if (!written) return std::unexpected(std::move(written.error()));
        // Still under the lock taken above, so the answer is read before another holder of the
        // lock can change the hive.
        return db_get_hive(s, config.hive_id);
    });
}

std::expected<LaunchedSlots, HiveLaunchError> hive_launch(db::Db& db, const HiveLaunchConfig& config,
                                                          const store::Clock& now) {
    if (config.slots.empty()) return std::unexpected(HiveLaunchError::invalid("at least one slot is required"));
    if (store::is_blank(config.name)) return std::unexpected(HiveLaunchError::invalid("name cannot be empty"));
    // Parsed only to prove that it is JSON; the text itself is stored as it came.
    if (auto parsed = json::parse(config.layout_json); !parsed)
        return std::unexpected(HiveLaunchError::invalid("layout_json: " + parsed.error().to_string()));
    // A blank name was refused above, so what can still fail here is a name that is too long or a
    // bad colour. These, like a blank cli_id below, come back as the db kind of error, not the
    // invalid kind.
    if (auto ok = validate_hive_fields(config.name, config.color); !ok)
        return std::unexpected(HiveLaunchError::db(ok.error().display()));
    for (const HiveLaunchSlot& slot : config.slots) {
        if (store::is_blank(slot.cli_id))
            return std::unexpected(HiveLaunchError::db(DbError::invalid("cli_id cannot be empty").display()));
    }

    // The memory folder is seeded with the hive as it will be stored (a relaunch
    // keeps the stored folder), before the commit: a hive whose folder could not
    // be seeded is not written at all.
    std::optional<std::string> seed_failure;
    // Holds references to locals of this function, which is sound because it is called only inside
    // db_launch_hive, before they go out of scope.
    BeforeCommit seed;
    if (config.init_vrask_memory) {
        seed = [&](const Hive& stored) -> DbResult<void> {
            auto seeded = memory::init_memory_folder(stored.path, stored.id);
            if (seeded) return {};
            // Kept apart because the transaction can only hand back a DbError, which would not
            // show that the seeding was what failed.
            seed_failure = seeded.error().display();
            return std::unexpected(DbError::io(*seed_failure));
        };
    }
    auto hive = db_launch_hive(db, config, now(), seed);
    if (!hive) {
        // Set only when the seeding ran and failed, so any other failure falls through to the db
        // error.
        if (seed_failure) return std::unexpected(HiveLaunchError::vrask_memory_init(*seed_failure));
        return std::unexpected(HiveLaunchError::db(hive.error().display()));
    }

    // The recent entry takes the hive as stored, so a relaunch records the stored
    // name and colour, not the request's. Both records are best effort.
    (void)store::recent_hives_add(db,
                                  store::RecentHiveUpsert{hive->id, hive->path, hive->name, hive->color,
                                                          hive->layout_json, launch_distribution_json(config.slots)},
                                  now);
    (void)store::recent_layouts_add(db, config.layout_json, now);

    // The ids come from the same slot_id call as the rows, in request order: two slots for "h1"
    // give "h1:0" and "h1:1".
    LaunchedSlots launched{hive->id, {}};
    launched.slot_ids.reserve(config.slots.size());
    for (std::size_t i = 0; i < config.slots.size(); ++i) launched.slot_ids.push_back(slot_id(config.hive_id, i));
    return launched;
}

// A hive without slots and an unknown id look alike here, since both match no rows.
DbResult<std::vector<HiveCliSlot>> hive_list_clis(db::Db& db, std::string_view hive_id) {
    return db.with_lock([&](Session& s) {
        // The columns are read by position, so the SELECT list, the row reader and the member
        // order of HiveCliSlot must change together.
        return s.query_list(
            "SELECT id, hive_id, slot_index, cli_name, model_variant, working_dir, custom_command FROM hive_clis "
            "WHERE hive_id = ?1 ORDER BY slot_index ASC",
            [](db::sqlite::Row& r) {
                return HiveCliSlot{r.text(0),     r.text(1),     r.int64(2),   r.text(3),
                                   r.opt_text(4), r.opt_text(5), r.opt_text(6)};
            },
            hive_id);
    });
}

}  // namespace quellorn::hives
