/*
 * Persists the wizard's data in three SQLite tables: one draft per user id, named layout presets,
 * and a short list of recently used layouts. Writers that take content check it, make any new id
 * and read the clock before they take the lock, so the lock covers only database work. Layouts for
 * presets and for the recent list pass the same size and JSON check, while a draft's payload is
 * only measured. Most calls run one statement; adding a recent layout runs three.
 */
#include "db/store/wizard_store.hpp"

#include <algorithm>

#include "db/store/outcome.hpp"
#include "db/store/text_rules.hpp"
#include "util/text.hpp"

namespace quellorn::store {

using db::DbError;
using db::DbResult;
using db::Session;
using db::sqlite::Row;

namespace {

DbResult<void> check_layout_text(std::string_view layout_json) {
    // The size is tested first, so an oversized text is never handed to the JSON check. The limit
    // counts bytes and is inclusive: 65536 passes, 65537 does not. The message spells the number
    // out, so it must change with the constant.
    if (layout_json.size() > kMaxLayoutBytes)
        return std::unexpected(DbError::invalid("layout_json too large (max 65536 bytes)"));
    return check_json_text("layout_json", layout_json);
}

}  // namespace

DbResult<std::optional<WizardDraft>> wizard_draft_get(db::Db& db, std::string_view user_id) {
    return db.with_lock([&](Session& s) {
        return s.query_optional(
            "SELECT user_id, step, payload_json, updated_at FROM wizard_drafts WHERE user_id = ?1",
            [](Row& r) { return WizardDraft{r.text(0), r.int64(1), r.text(2), r.int64(3)}; }, user_id);
    });
}

DbResult<void> wizard_draft_save(db::Db& db, std::string_view user_id, std::int64_t step,
                                 std::string_view payload_json, const Clock& now) {
    if (is_blank(user_id)) return std::unexpected(DbError::invalid("user_id cannot be empty"));
    if (step < 1 || step > 3) return std::unexpected(DbError::invalid("step must be in 1..=3"));
    if (payload_json.size() > kMaxDraftPayloadBytes)
        return std::unexpected(DbError::invalid("payload too large (max 64 KiB)"));
    // Taken before the lock, so updated_at marks when the save was asked for and not when a wait
    // for the lock ended.
    const std::int64_t stamp = now();
    return without_count(db.with_lock([&](Session& s) {
        return s.execute(
            "INSERT INTO wizard_drafts (user_id, step, payload_json, updated_at) VALUES (?1, ?2, ?3, ?4) "
            "ON CONFLICT(user_id) DO UPDATE SET step = excluded.step, payload_json = excluded.payload_json, "
            "updated_at = excluded.updated_at",
            user_id, step, payload_json, stamp);
    }));
}

DbResult<void> wizard_draft_clear(db::Db& db, std::string_view user_id) {
    return without_count(
        db.with_lock([&](Session& s) { return s.execute("DELETE FROM wizard_drafts WHERE user_id = ?1", user_id); }));
}

DbResult<std::vector<LayoutPreset>> layout_presets_list(db::Db& db) {
    return db.with_lock([](Session& s) {
        // Newest first; SQL leaves the order open between presets that share a created_at.
        return s.query_list("SELECT id, name, layout_json, created_at FROM layout_presets ORDER BY created_at DESC",
                            [](Row& r) { return LayoutPreset{r.text(0), r.text(1), r.text(2), r.int64(3)}; });
    });
}

DbResult<LayoutPreset> layout_presets_create(db::Db& db, const LayoutPresetCreate& input, const Clock& now) {
    // Trimming comes before both checks: a name of spaces counts as empty, and padding does not
    // use up the limit. Eighty letters with a space on each side pass, 81 letters do not.
    const std::string name(util::trim(input.name));
    if (name.empty()) return std::unexpected(DbError::invalid("name cannot be empty"));
    if (char_count(name) > kMaxLayoutPresetNameChars)
        return std::unexpected(DbError::invalid("name too long (max 80 chars)"));
    // The error is moved into a new result because the check returns DbResult<void> and this
    // function returns a preset.
    if (auto ok = check_layout_text(input.layout_json); !ok) return std::unexpected(std::move(ok.error()));
    // The whole record is built first and its fields are then inserted, so the caller gets the new
    // id and time without reading the row back.
    LayoutPreset preset{new_prefixed_id("lp_"), name, input.layout_json, now()};
    auto inserted = db.with_lock([&](Session& s) {
        return s.execute("INSERT INTO layout_presets (id, name, layout_json, created_at) VALUES (?1, ?2, ?3, ?4)",
                         preset.id, preset.name, preset.layout_json, preset.created_at);
    });
    if (!inserted) return std::unexpected(std::move(inserted.error()));
    return preset;
}

DbResult<void> layout_presets_delete(db::Db& db, std::string_view id) {
    return without_count(
        db.with_lock([&](Session& s) { return s.execute("DELETE FROM layout_presets WHERE id = ?1", id); }));
}

DbResult<RecentLayout> recent_layouts_add(db::Db& db, std::string_view layout_json, const Clock& now) {
    if (auto ok = check_layout_text(layout_json); !ok) return std::unexpected(std::move(ok.error()));
    // Used only if the layout is new. On a conflict the stored row keeps its older id, which is
    // why the result is read from the table and not built from this value.
    const std::string id = new_prefixed_id("rl_");
    const std::int64_t stamp = now();
    // Upsert, trim and read back under one hold of the lock; not one transaction.
    return db.with_lock([&](Session& s) -> DbResult<RecentLayout> {
        // The conflict is on the text, not on parsed JSON, so the same layout with different
        // spacing takes a second row. The clause needs a unique index on layout_json.
        auto upserted = s.execute(
            "INSERT INTO recent_layouts (id, layout_json, used_at) VALUES (?1, ?2, ?3) "
            "ON CONFLICT(layout_json) DO UPDATE SET used_at = excluded.used_at",
            id, layout_json, stamp);
        if (!upserted) return std::unexpected(std::move(upserted.error()));
        // Runs after the upsert so that the new row is counted. With rows used at 10, 20, 30, 40
        // and 50, adding one at 60 removes the row from 10. The read below relies on the new stamp
        // being among the five latest.
        auto trimmed = s.execute(
            "DELETE FROM recent_layouts WHERE id NOT IN ( SELECT id FROM recent_layouts ORDER BY used_at DESC LIMIT "
            "?1 )",
            kRecentLayoutsKept);
        // Each statement stands alone, so a failure here returns an error while the upserted row
        // stays stored.
        if (!trimmed) return std::unexpected(std::move(trimmed.error()));
        return s.query_one("SELECT id, layout_json, used_at FROM recent_layouts WHERE layout_json = ?1",
                           [](Row& r) { return RecentLayout{r.text(0), r.text(1), r.int64(2)}; }, layout_json);
    });
}

DbResult<std::vector<RecentLayout>> recent_layouts_list(db::Db& db, std::optional<std::uint8_t> limit) {
    // Naming the 64-bit type widens the limit, so that all three clamp arguments share one type. A
    // limit of 3 stays 3, and 200 becomes 5.
    const std::int64_t rows = !limit ? kRecentLayoutsKept : std::clamp<std::int64_t>(*limit, 1, kRecentLayoutsKept);
    return db.with_lock([&](Session& s) {
        return s.query_list("SELECT id, layout_json, used_at FROM recent_layouts ORDER BY used_at DESC LIMIT ?1",
                            [](Row& r) { return RecentLayout{r.text(0), r.text(1), r.int64(2)}; }, rows);
    });
}

}  // namespace quellorn::store
