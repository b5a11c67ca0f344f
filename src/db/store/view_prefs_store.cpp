/*
 * Stores small pieces of view state per hive in four SQLite tables, with each function running one
 * SQL statement inside with_lock. The setters check their arguments before they take the lock, so
 * a refused call never reaches the database. Apart from collapsing a folder, which deletes its
 * row, they write with an upsert, so a first save and a later one take the same path. The readers
 * and the clear function do not check the hive id; it only serves as the value to match. No call
 * depends on an earlier one.
 */
#include "db/store/view_prefs_store.hpp"

#include "db/store/outcome.hpp"
#include "db/store/text_rules.hpp"

namespace quellorn::store {

using db::DbError;
using db::DbResult;
using db::Session;
using db::sqlite::Row;

namespace {

// Shared by the four setters, so that no preference row is written under a blank hive id.
DbResult<void> require_hive_id(std::string_view hive_id) {
    if (is_blank(hive_id)) return std::unexpected(DbError::invalid("hive_id cannot be empty"));
    return {};
}

}  // namespace

DbResult<std::vector<FileTreeState>> file_tree_state_list(db::Db& db, std::string_view hive_id) {
    return db.with_lock([&](Session& s) {
        // Bind parameters count from 1 but the row reader's columns from 0, in SELECT order: a
        // column added in the middle shifts the indexes after it.
        return s.query_list("SELECT hive_id, path, expanded FROM file_tree_state WHERE hive_id = ?1 ORDER BY path ASC",
                            [](Row& r) { return FileTreeState{r.text(0), r.text(1), r.flag(2)}; }, hive_id);
    });
}

DbResult<void> file_tree_state_set(db::Db& db, std::string_view hive_id, std::string_view path, bool expanded) {
    if (auto ok = require_hive_id(hive_id); !ok) return ok;
    if (is_blank(path)) return std::unexpected(DbError::invalid("path cannot be empty"));
    return without_count(db.with_lock([&](Session& s) {
        // Rows exist only for expanded folders, so a missing row means collapsed. Expanding "src"
        // twice leaves one row; collapsing it deletes that row, and collapsing it again matches
        // nothing, which SQLite does not treat as an error. The conflict clause needs a unique
        // index on (hive_id, path).
        if (expanded)
            return s.execute(
                "INSERT INTO file_tree_state (hive_id, path, expanded) VALUES (?1, ?2, 1) "
                "ON CONFLICT(hive_id, path) DO UPDATE SET expanded = 1",
                hive_id, path);
        return s.execute("DELETE FROM file_tree_state WHERE hive_id = ?1 AND path = ?2", hive_id, path);
    }));
}

DbResult<void> file_tree_state_clear(db::Db& db, std::string_view hive_id) {
    return without_count(
        db.with_lock([&](Session& s) { return s.execute("DELETE FROM file_tree_state WHERE hive_id = ?1", hive_id); }));
}

DbResult<std::optional<SearchState>> search_state_get(db::Db& db, std::string_view hive_id) {
    return db.with_lock([&](Session& s) {
        return s.query_optional(
            "SELECT hive_id, query, replace, opts_json, expanded_json FROM search_state WHERE hive_id = ?1",
            [](Row& r) { return SearchState{r.text(0), r.text(1), r.text(2), r.text(3), r.text(4)}; }, hive_id);
    });
}

// Replaces all four value columns together. To change the query alone, a caller must pass the
// current replace, opts_json and expanded_json along with it. The two JSON fields are not parsed
// here.
DbResult<void> search_state_set(db::Db& db, const SearchState& state) {
    if (auto ok = require_hive_id(state.hive_id); !ok) return ok;
    return without_count(db.with_lock([&](Session& s) {
        return s.execute(
            "INSERT INTO search_state (hive_id, query, replace, opts_json, expanded_json) VALUES (?1, ?2, ?3, ?4, ?5) "
            "ON CONFLICT(hive_id) DO UPDATE SET query = excluded.query, replace = excluded.replace, "
            "opts_json = excluded.opts_json, expanded_json = excluded.expanded_json",
            state.hive_id, state.query, state.replace, state.opts_json, state.expanded_json);
    }));
}

DbResult<std::optional<SourceControlPrefs>> source_control_prefs_get(db::Db& db, std::string_view hive_id) {
    return db.with_lock([&](Session& s) {
        return s.query_optional("SELECT hive_id, signoff, last_message FROM source_control_prefs WHERE hive_id = ?1",
                                [](Row& r) { return SourceControlPrefs{r.text(0), r.flag(1), r.opt_text(2)}; },
                                hive_id);
    });
}

DbResult<void> source_control_prefs_set(db::Db& db, std::string_view hive_id, bool signoff,
                                        const std::optional<std::string>& last_message) {
    if (auto ok = require_hive_id(hive_id); !ok) return ok;
    return without_count(db.with_lock([&](Session& s) {
        // With signoff true and the draft "wip" stored, saving false with no message changes both
        // columns. To flip signoff alone, pass the stored message back in.
        return s.execute(
            "INSERT INTO source_control_prefs (hive_id, signoff, last_message) VALUES (?1, ?2, ?3) "
            "ON CONFLICT(hive_id) DO UPDATE SET signoff = excluded.signoff, last_message = excluded.last_message",
            hive_id, signoff, last_message);
    }));
}

DbResult<std::optional<DiffPrefs>> diff_prefs_get(db::Db& db, std::string_view hive_id) {
    return db.with_lock([&](Session& s) {
        return s.query_optional("SELECT hive_id, layout FROM diff_prefs WHERE hive_id = ?1",
                                [](Row& r) { return DiffPrefs{r.text(0), r.text(1)}; }, hive_id);
    });
}

DbResult<void> diff_prefs_set(db::Db& db, std::string_view hive_id, std::string_view layout) {
    if (auto ok = require_hive_id(hive_id); !ok) return ok;
    // The comparison is exact, so "Inline" or "inline " is refused. The error text repeats the two
    // accepted values and must change together with this test.
    if (layout != "side-by-side" && layout != "inline")
        return std::unexpected(DbError::invalid(R"(layout must be one of ["side-by-side", "inline"])"));
    return without_count(db.with_lock([&](Session& s) {
        return s.execute(
            "INSERT INTO diff_prefs (hive_id, layout) VALUES (?1, ?2) ON CONFLICT(hive_id) DO UPDATE SET layout = "
            "excluded.layout",
            hive_id, layout);
    }));
}

}  // namespace quellorn::store
