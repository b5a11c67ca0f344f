/*
 * Runs the SQL for hive rows, with each public operation holding the database lock for its
 * statements. Writers take their time stamp before asking for the lock, and create and update also
 * check names and colours there, so bad input never reaches the database. A change to an existing
 * row is judged by its row count, where zero means no active hive has that id. Create and update
 * read the row back under the same lock, so the answer is the stored row. Nothing here clears
 * archived_at, so archiving is one-way.
 */
#include "hives/hive_store.hpp"

#include "db/store/outcome.hpp"
#include "db/store/text_rules.hpp"
#include "hives/hive_rules.hpp"
#include "util/text.hpp"

namespace quellorn::hives {

using db::DbError;
using db::DbResult;
using db::Session;
using db::sqlite::Row;

namespace {

// The column order is a contract with hive_from_row, which reads by position. A new column has to
// be added at the same place in both.
constexpr std::string_view kSelectHive =
    "SELECT id, name, path, color, layout_json, current_room_preset, shell_path, created_at, updated_at, "
    "archived_at, current_task_id FROM hives";

Hive hive_from_row(Row& r) {
    return Hive{r.text(0),      r.text(1),      r.text(2),     r.text(3),      r.opt_text(4),  r.opt_text(5),
                r.opt_text(6), r.int64(7),     r.int64(8),    r.opt_int64(9), r.opt_text(10)};
}

}  // namespace

// Shared by reads and writes, so an unknown id and an archived one give a writer's caller the same
// error.
DbError hive_not_found(std::string_view id) { return DbError::not_found("hive " + std::string(id)); }

DbResult<Hive> db_get_hive(Session& s, std::string_view id) {
    // Two layers come back: the outer one fails when the query fails, the inner one is empty when
    // no row has this id.
    auto found = s.query_optional(std::string(kSelectHive) + " WHERE id = ?1", hive_from_row, id);
    if (!found) return std::unexpected(std::move(found.error()));
    if (!*found) return std::unexpected(hive_not_found(id));
    return std::move(**found);
}

DbResult<Hive> hive_create(db::Db& db, const CreateHiveInput& input, const store::Clock& now) {
    if (auto ok = validate_hive_fields(input.name, input.color); !ok) return std::unexpected(std::move(ok.error()));
    // An id that is present but empty is still used, since only the optional is tested and not its
    // text.
    const std::string id = input.id ? *input.id : store::new_uuid();
    const std::string name(util::trim(input.name));
    const std::int64_t stamp = now();
    return db.with_lock([&](Session& s) -> DbResult<Hive> {
        // ?8 is bound once and used twice, so a new row has created_at equal to updated_at.
        auto inserted = s.execute(
            "INSERT INTO hives (id, name, path, color, layout_json, current_room_preset, shell_path, created_at, "
            "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)",
            id, name, input.path, input.color, input.layout_json, input.current_room_preset, input.shell_path, stamp);
        if (!inserted) return std::unexpected(std::move(inserted.error()));
        return db_get_hive(s, id);
    });
}

DbResult<Hive> hive_get(db::Db& db, std::string_view id) {
    return db.with_lock([&](Session& s) { return db_get_hive(s, id); });
}

DbResult<std::vector<Hive>> hive_list(db::Db& db) {
    return db.with_lock([&](Session& s) {
        return s.query_list(std::string(kSelectHive) + " WHERE archived_at IS NULL ORDER BY created_at ASC",
                            hive_from_row);
    });
}

DbResult<Hive> hive_update(db::Db& db, const UpdateHiveInput& input, const store::Clock& now) {
    if (input.name) {
        if (auto ok = validate_hive_name(*input.name); !ok) return std::unexpected(std::move(ok.error()));
    }
    if (input.color && !is_valid_hive_color(*input.color))
        return std::unexpected(DbError::invalid("invalid color: " + *input.color));
    // Left empty when no name was given, which lets COALESCE below keep the stored name.
    std::optional<std::string> name;
    if (input.name) name = std::string(util::trim(*input.name));
    const std::int64_t stamp = now();
    return db.with_lock([&](Session& s) -> DbResult<Hive> {
        // COALESCE(?3, path) takes the parameter unless it is NULL, so an absent member leaves its
        // column alone. It also means this statement cannot set a column back to NULL. updated_at
        // moves even when no other member is given.
        auto changed = s.execute(
            "UPDATE hives SET name = COALESCE(?2, name), path = COALESCE(?3, path), color = COALESCE(?4, color), "
            "current_room_preset = COALESCE(?5, current_room_preset), shell_path = COALESCE(?6, shell_path), "
            "updated_at = ?7 WHERE id = ?1 AND archived_at IS NULL",
            input.id, name, input.path, input.color, input.current_room_preset, input.shell_path, stamp);
        if (!changed) return std::unexpected(std::move(changed.error()));
        // An archived hive is never changed again: answering it "updated" would
        // report a write that did not happen.
        if (*changed == 0) return std::unexpected(hive_not_found(input.id));
        return db_get_hive(s, input.id);
    });
}

DbResult<void> hive_update_layout(db::Db& db, std::string_view id, std::string_view layout_json,
                                  const store::Clock& now) {
    const std::int64_t stamp = now();
    return db.with_lock([&](Session& s) -> DbResult<void> {
        auto changed = s.execute("UPDATE hives SET layout_json = ?2, updated_at = ?3 WHERE id = ?1 AND archived_at IS NULL",
                                 id, layout_json, stamp);
        if (!changed) return std::unexpected(std::move(changed.error()));
        if (*changed == 0) return std::unexpected(hive_not_found(id));
        return {};
    });
}

// kill_sessions must hold a callable, as calling an empty std::function throws. It runs even for
// an id that turns out to be unknown.
DbResult<void> hive_archive(db::Db& db, std::string_view id, const KillHiveSessions& kill_sessions,
                            const store::Clock& now) {
    // Never while holding the database lock: ending a session can take a grace period.
    kill_sessions(id);
    const std::int64_t stamp = now();
    return db.with_lock([&](Session& s) {
        return s.transaction([&]() -> DbResult<void> {
            auto archived =
                s.execute("UPDATE hives SET archived_at = ?2, updated_at = ?2 WHERE id = ?1 AND archived_at IS NULL",
                          id, stamp);
            if (!archived) return std::unexpected(std::move(archived.error()));
            // A second archive call stops here, so the first archived_at stamp stays and the
            // deletes are not run.
            if (*archived == 0) return std::unexpected(hive_not_found(id));
            if (auto gone = s.execute("DELETE FROM bookmarks WHERE hive_id = ?1", id); !gone)
                return std::unexpected(std::move(gone.error()));
            // The number of rows deleted is dropped, so a hive with no recent entry still archives
            // successfully.
            return store::without_count(s.execute("DELETE FROM recent_hives WHERE hive_id = ?1", id));
        });
    });
}

}  // namespace quellorn::hives
