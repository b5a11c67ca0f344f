/*
 * Maintains the recent files of each hive, the recent hives, and the bookmarks that pin hives.
 * Additions upsert by a unique key, so repeating one moves its time instead of adding a row; the
 * two recent lists are then trimmed by a second statement under the same lock hold. Bookmarks
 * refer to hives by hive_id: a bookmarked recent hive survives trimming, and listing bookmarks
 * with their details falls back to the recent row when no active hive has that id.
 */
#include "db/store/recent_store.hpp"

#include <xxhash.h>

#include <algorithm>
#include <cstdio>

#include "db/store/outcome.hpp"
#include "db/store/text_rules.hpp"

namespace quellorn::store {

using db::DbError;
using db::DbResult;
using db::Session;
using db::sqlite::Row;

namespace {

// The column order is shared by the read back in `recent_hives_add` and by `recent_hives_list`;
// the last column is computed from the bookmarks table, not stored in the row.
RecentHive read_recent_hive(Row& r) {
    return {r.text(0), r.text(1), r.text(2), r.text(3), r.opt_text(4), r.opt_text(5), r.int64(6), r.flag(7)};
}

Bookmark read_bookmark(Row& r) { return {r.text(0), r.text(1), r.int64(2)}; }

// Holds a limit within low..high, both of which must be non-negative because the comparison is
// unsigned. Comparing unsigned keeps a huge limit from turning into a negative number, which
// SQLite takes as no limit. With the hive list's 10, 1 and 50: absent gives 10, 0 gives 1, 200
// gives 50.
std::int64_t clamp_limit(std::optional<std::uint64_t> limit, std::int64_t absent, std::int64_t low, std::int64_t high) {
    if (!limit) return absent;
    return std::clamp<std::uint64_t>(*limit, static_cast<std::uint64_t>(low), static_cast<std::uint64_t>(high));
}

}  // namespace

DbResult<void> recent_files_touch(db::Db& db, std::string_view hive_id, std::string_view file_path,
                                  std::int64_t opened_at) {
    if (is_blank(hive_id)) return std::unexpected(DbError::invalid("hive_id cannot be empty"));
    if (is_blank(file_path)) return std::unexpected(DbError::invalid("file_path cannot be empty"));
    return db.with_lock([&](Session& s) -> DbResult<void> {
        auto upserted = s.execute(
            "INSERT INTO recent_files (hive_id, file_path, opened_at) VALUES (?1, ?2, ?3) "
            "ON CONFLICT(hive_id, file_path) DO UPDATE SET opened_at = excluded.opened_at",
            hive_id, file_path, opened_at);
        if (!upserted) return std::unexpected(std::move(upserted.error()));
        // Trims the touched hive only and runs outside a transaction, so a failed trim leaves the
        // upsert in place. The touched file itself is removed when 50 others of the hive have
        // later times.
        return without_count(s.execute(
            "DELETE FROM recent_files WHERE hive_id = ?1 AND file_path NOT IN ( SELECT file_path FROM recent_files "
            "WHERE hive_id = ?1 ORDER BY opened_at DESC LIMIT ?2 )",
            hive_id, kRecentFilesPerHive));
    });
}

DbResult<std::vector<RecentFile>> recent_files_list(db::Db& db, std::string_view hive_id,
                                                    std::optional<std::uint64_t> limit) {
    if (is_blank(hive_id)) return std::unexpected(DbError::invalid("hive_id cannot be empty"));
    const std::int64_t rows = clamp_limit(limit, kRecentFilesPerHive, 0, kRecentFilesPerHive);
    return db.with_lock([&](Session& s) {
        return s.query_list(
            "SELECT file_path, opened_at FROM recent_files WHERE hive_id = ?1 ORDER BY opened_at DESC LIMIT ?2",
            [](Row& r) { return RecentFile{r.text(0), r.int64(1)}; }, hive_id, rows);
    });
}

DbResult<void> recent_files_forget(db::Db& db, std::string_view hive_id, std::string_view file_path) {
    return without_count(db.with_lock([&](Session& s) {
        return s.execute("DELETE FROM recent_files WHERE hive_id = ?1 AND file_path = ?2", hive_id, file_path);
    }));
}

DbResult<void> recent_files_clear(db::Db& db, std::string_view hive_id) {
    return without_count(
        db.with_lock([&](Session& s) { return s.execute("DELETE FROM recent_files WHERE hive_id = ?1", hive_id); }));
}

DbResult<RecentHive> recent_hives_add(db::Db& db, const RecentHiveUpsert& input, const Clock& now) {
    if (is_blank(input.path)) return std::unexpected(DbError::invalid("path cannot be empty"));
    if (is_blank(input.name)) return std::unexpected(DbError::invalid("name cannot be empty"));
    const std::int64_t stamp = now();
    // Three statements under one hold of the lock, not one transaction: a failed
    // trim or read back leaves the upsert in place.
    return db.with_lock([&](Session& s) -> DbResult<RecentHive> {
        // On conflict the row is updated in place and keeps its rowid, which later breaks ties
        // between equal times. The COALESCE pairs fall back to the stored JSON, while path, name
        // and color are overwritten.
        auto upserted = s.execute(
            "INSERT INTO recent_hives (hive_id, path, name, color, layout_json, cli_distribution_json, "
            "last_opened_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(hive_id) DO UPDATE SET "
            "path = excluded.path, name = excluded.name, color = excluded.color, "
            "layout_json = COALESCE(excluded.layout_json, recent_hives.layout_json), "
            "cli_distribution_json = COALESCE(excluded.cli_distribution_json, recent_hives.cli_distribution_json), "
            "last_opened_at = excluded.last_opened_at",
            input.hive_id, input.path, input.name, input.color, input.layout_json, input.cli_distribution_json,
            stamp);
        if (!upserted) return std::unexpected(std::move(upserted.error()));
        // Bookmarked rows still take places among the 50: with 52 rows and only the oldest
        // bookmarked, the 51st goes and 51 remain. Times in whole seconds can tie, so rowid
        // settles the order.
        auto trimmed = s.execute(
            "DELETE FROM recent_hives WHERE hive_id NOT IN (SELECT hive_id FROM bookmarks) AND hive_id NOT IN ( "
            "SELECT hive_id FROM recent_hives ORDER BY last_opened_at DESC, rowid DESC LIMIT ?1 )",
            kRecentHivesKept);
        if (!trimmed) return std::unexpected(std::move(trimmed.error()));
        auto row = s.query_optional(
            "SELECT hive_id, path, name, color, layout_json, cli_distribution_json, last_opened_at, "
            "(SELECT COUNT(*) FROM bookmarks WHERE hive_id = ?1) AS bookmarked FROM recent_hives WHERE hive_id = ?1",
            read_recent_hive, input.hive_id);
        if (!row) return std::unexpected(std::move(row.error()));
        // The trim above can remove the row just written, when it has no bookmark and 50 others
        // carry later times, as after the clock was set back.
        if (!*row) return std::unexpected(DbError::not_found("recent_hive " + input.hive_id));
        return std::move(**row);
    });
}

DbResult<std::vector<RecentHive>> recent_hives_list(db::Db& db, std::optional<std::uint64_t> limit) {
    const std::int64_t rows = clamp_limit(limit, kRecentHivesListDefault, 1, kRecentHivesKept);
    return db.with_lock([&](Session& s) {
        return s.query_list(
            "SELECT r.hive_id, r.path, r.name, r.color, r.layout_json, r.cli_distribution_json, r.last_opened_at, "
            "CASE WHEN b.hive_id IS NULL THEN 0 ELSE 1 END AS bookmarked FROM recent_hives r LEFT JOIN bookmarks b "
            "ON b.hive_id = r.hive_id ORDER BY r.last_opened_at DESC, r.rowid DESC LIMIT ?1",
            read_recent_hive, rows);
    });
}

DbResult<void> recent_hives_remove(db::Db& db, std::string_view hive_id) {
    return without_count(
        db.with_lock([&](Session& s) { return s.execute("DELETE FROM recent_hives WHERE hive_id = ?1", hive_id); }));
}

std::string recent_hives_ad_hoc_id(std::string_view path) {
    // Hashes the bytes as given, so the same folder spelled differently gets another id.
    const XXH64_hash_t hash = XXH3_64bits(path.data(), path.size());
    // Room for 16 digits and the terminating zero; the format pads on the left, so a hash of
    // 0x1a2b prints as 0000000000001a2b.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return std::string("ad_hoc:") + digits;
}

DbResult<Bookmark> bookmarks_add(db::Db& db, std::string_view hive_id, const Clock& now) {
    if (is_blank(hive_id)) return std::unexpected(DbError::invalid("hive_id cannot be empty"));
    // Stored only when the hive has no bookmark yet; on conflict the existing id stays, which is
    // why the row is read back instead of being built from these values.
    const std::string id = new_prefixed_id("bm_");
    const std::int64_t stamp = now();
    return db.with_lock([&](Session& s) -> DbResult<Bookmark> {
        auto upserted = s.execute(
            "INSERT INTO bookmarks (id, hive_id, pinned_at) VALUES (?1, ?2, ?3) "
            "ON CONFLICT(hive_id) DO UPDATE SET pinned_at = excluded.pinned_at",
            id, hive_id, stamp);
        if (!upserted) return std::unexpected(std::move(upserted.error()));
        return s.query_one("SELECT id, hive_id, pinned_at FROM bookmarks WHERE hive_id = ?1", read_bookmark, hive_id);
    });
}

DbResult<void> bookmarks_remove(db::Db& db, std::string_view hive_id) {
    return without_count(
        db.with_lock([&](Session& s) { return s.execute("DELETE FROM bookmarks WHERE hive_id = ?1", hive_id); }));
}

DbResult<std::vector<Bookmark>> bookmarks_list(db::Db& db) {
    return db.with_lock([](Session& s) {
        return s.query_list("SELECT id, hive_id, pinned_at FROM bookmarks ORDER BY pinned_at DESC", read_bookmark);
    });
}

DbResult<std::vector<BookmarkWithMeta>> bookmarks_list_with_meta(db::Db& db) {
    return db.with_lock([](Session& s) {
        // The archived test sits in the join, not in WHERE, so a bookmark of an archived hive
        // loses only its hive columns and can still show its recent row. COALESCE works per
        // column: an active hive without a layout gets the recent row's, while `is_hive` stays
        // true.
        return s.query_list(
            "SELECT b.id, b.hive_id, b.pinned_at, COALESCE(h.name, r.name) AS name, COALESCE(h.path, r.path) AS path, "
            "COALESCE(h.color, r.color) AS color, CASE WHEN h.id IS NOT NULL THEN 1 ELSE 0 END AS is_hive, "
            "COALESCE(h.layout_json, r.layout_json) AS layout_json FROM bookmarks b LEFT JOIN hives h ON h.id = "
            "b.hive_id AND h.archived_at IS NULL LEFT JOIN recent_hives r ON r.hive_id = b.hive_id WHERE "
            "COALESCE(h.name, r.name) IS NOT NULL ORDER BY b.pinned_at DESC",
            [](Row& r) {
                return BookmarkWithMeta{r.text(0), r.text(1), r.int64(2), r.text(3),
                                        r.text(4), r.text(5), r.flag(6),  r.opt_text(7)};
            });
    });
}

}  // namespace quellorn::store
