/*
 * Reads and writes three tables: key-value pairs, per-file cursor and scroll positions, and the
 * tabs of each pane. Each operation is a free function that takes the database lock through
 * `with_lock`, runs its SQL on the session and hands failures back as values; nothing is held
 * between calls. Blank identifiers are turned away by the position upsert and the pane
 * replacement. Replacing a pane's tabs takes several statements, so it runs them in a transaction.
 */
#include "db/store/editor_store.hpp"

#include "db/store/outcome.hpp"
#include "db/store/text_rules.hpp"

namespace quellorn::store {

using db::DbError;
using db::DbResult;
using db::Session;
using db::sqlite::Row;

namespace {

// Reads columns by position, so both tab queries must select pane_id, file_path, tab_order and
// is_active in this order.
EditorTab read_tab(Row& row) { return {row.text(0), row.text(1), row.int64(2), row.flag(3)}; }

}  // namespace

DbResult<std::optional<std::string>> app_kv_get(db::Db& db, std::string_view key) {
    return db.with_lock([&](Session& s) {
        // The result has two layers: an absent key is a success holding nullopt, and a database
        // failure is an error.
        return s.query_optional("SELECT value FROM app_kv WHERE key = ?1", [](Row& r) { return r.text(0); }, key);
    });
}

DbResult<void> app_kv_set(db::Db& db, std::string_view key, std::string_view value) {
    return without_count(db.with_lock([&](Session& s) {
        return s.execute(
            "INSERT INTO app_kv (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
            key, value);
    }));
}

DbResult<std::optional<EditorState>> editor_state_get(db::Db& db, std::string_view hive_id,
                                                      std::string_view file_path) {
    return db.with_lock([&](Session& s) {
        return s.query_optional(
            "SELECT hive_id, file_path, cursor_head, cursor_anchor, scroll_top, updated_at FROM editor_state "
            "WHERE hive_id = ?1 AND file_path = ?2",
            [](Row& r) {
                return EditorState{r.text(0), r.text(1), r.int64(2), r.int64(3), r.int64(4), r.int64(5)};
            },
            hive_id, file_path);
    });
}

DbResult<EditorState> editor_state_upsert(db::Db& db, const UpsertEditorStateInput& input, const Clock& now) {
    if (is_blank(input.hive_id)) return std::unexpected(DbError::invalid("hive_id cannot be empty"));
    if (is_blank(input.file_path)) return std::unexpected(DbError::invalid("file_path cannot be empty"));
    // Read once, before the lock is taken: the clock callback does not run under the lock, and the
    // stored row and the answer carry the same time.
    const std::int64_t stamp = now();
    auto written = db.with_lock([&](Session& s) {
        return s.execute(
            "INSERT INTO editor_state (hive_id, file_path, cursor_head, cursor_anchor, scroll_top, updated_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(hive_id, file_path) DO UPDATE SET "
            "cursor_head = excluded.cursor_head, cursor_anchor = excluded.cursor_anchor, "
            "scroll_top = excluded.scroll_top, updated_at = excluded.updated_at",
            input.hive_id, input.file_path, input.cursor_head, input.cursor_anchor, input.scroll_top, stamp);
    });
    if (!written) return std::unexpected(std::move(written.error()));
    // The statement sets all six columns on insert and all but the key on conflict, so the input
    // plus the stamp matches the stored row without a second query.
    return EditorState{input.hive_id, input.file_path, input.cursor_head, input.cursor_anchor, input.scroll_top, stamp};
}

DbResult<bool> editor_state_delete(db::Db& db, std::string_view hive_id, std::string_view file_path) {
    auto changed = db.with_lock([&](Session& s) {
        return s.execute("DELETE FROM editor_state WHERE hive_id = ?1 AND file_path = ?2", hive_id, file_path);
    });
    if (!changed) return std::unexpected(std::move(changed.error()));
    // The hive and path pair is unique, as the upsert's conflict target requires, so the count is
    // 0 or 1; 0 is a success answering false.
    return *changed > 0;
}

DbResult<std::vector<EditorTab>> editor_tabs_list_all(db::Db& db) {
    return db.with_lock([](Session& s) {
        return s.query_list(
            "SELECT pane_id, file_path, tab_order, is_active FROM editor_tabs ORDER BY pane_id ASC, tab_order ASC",
            read_tab);
    });
}

DbResult<std::vector<EditorTab>> editor_tabs_list_pane(db::Db& db, std::string_view pane_id) {
    return db.with_lock([&](Session& s) {
        return s.query_list(
            "SELECT pane_id, file_path, tab_order, is_active FROM editor_tabs WHERE pane_id = ?1 ORDER BY tab_order ASC",
            read_tab, pane_id);
    });
}

DbResult<void> editor_tabs_replace_pane(db::Db& db, const ReplacePaneTabsInput& input) {
    if (is_blank(input.pane_id)) return std::unexpected(DbError::invalid("pane_id cannot be empty"));
    return db.with_lock([&](Session& s) {
        return s.transaction([&]() -> DbResult<void> {
            // Deleting first lets the new list drop, reorder or add tabs without comparing. A pane
            // with no rows is no error, and an empty `tabs` leaves the pane empty.
            if (auto cleared = s.execute("DELETE FROM editor_tabs WHERE pane_id = ?1", input.pane_id); !cleared)
                return std::unexpected(std::move(cleared.error()));
            for (const TabSlot& tab : input.tabs) {
                // Checked inside the transaction, so a blank path in the third tab also undoes the
                // delete and the first two inserts.
                if (is_blank(tab.file_path)) return std::unexpected(DbError::invalid("file_path cannot be empty"));
                auto inserted = s.execute(
                    "INSERT INTO editor_tabs (pane_id, file_path, tab_order, is_active) VALUES (?1, ?2, ?3, ?4)",
                    input.pane_id, tab.file_path, tab.tab_order, tab.is_active);
                if (!inserted) return std::unexpected(std::move(inserted.error()));
            }
            return {};
        });
    });
}

DbResult<void> editor_tabs_clear_pane(db::Db& db, std::string_view pane_id) {
    return without_count(db.with_lock([&](Session& s) { return s.execute("DELETE FROM editor_tabs WHERE pane_id = ?1", pane_id); }));
}

}  // namespace quellorn::store
