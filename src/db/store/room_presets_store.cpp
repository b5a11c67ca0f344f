/*
 * Joins the read-only built-in presets with the user presets kept in the `room_presets` table, and
 * makes new user presets from a hive. Listing and lookup go to the registry first and then to the
 * table, whose rows hold layout and distribution as JSON text until `room_preset_from_row` parses
 * them. A snapshot reads the hive and its slots, counts equal slots, and passes the result through
 * `db_create_room_preset`, which checks everything before it inserts. Rows are written, listed and
 * deleted only with `is_builtin` = 0. Failures travel up as DbError values.
 */
#include "db/store/room_presets_store.hpp"

#include <ctime>
#include <map>
#include <utility>

#include "db/store/outcome.hpp"
#include "db/store/records_json.hpp"
#include "db/store/text_rules.hpp"
#include "json/decode.hpp"
#include "json/reader.hpp"
#include "util/text.hpp"

namespace quellorn::store {

using db::DbError;
using db::DbResult;
using db::Session;
using db::sqlite::Row;

namespace {

// `layout_json` is empty when the column is NULL, which the snapshot reports separately from a
// hive that does not exist.
struct HiveLayout {
    std::string name;
    std::optional<std::string> layout_json;
};

struct SlotCli {
    std::string cli_name;
    std::optional<std::string> model_variant;
};

// Works on a copy, so the registry's own preset stays untouched.
RoomPreset builtin_result(const RoomPreset& preset) {
    RoomPreset out = preset;
    out.is_builtin = true;
    out.created_at.reset();
    return out;
}

// Uses UTC, so the date does not depend on the machine's time zone: 86400 gives "1970-01-02". A
// date with a four-digit year takes 10 characters and the terminator, which fits the 16 bytes.
std::string utc_date(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &parts);
    return buffer;
}

// The hive's name and layout, archived hives included.
DbResult<HiveLayout> read_hive_layout(db::Db& db, std::string_view hive_id) {
    auto found = db.with_lock([&](Session& s) {
        return s.query_optional("SELECT name, layout_json FROM hives WHERE id = ?1",
                                [](Row& r) { return HiveLayout{r.text(0), r.opt_text(1)}; }, hive_id);
    });
    if (!found) return std::unexpected(std::move(found.error()));
    // Two layers are opened here: the outer result says whether the query ran, the inner optional
    // whether a row was there. Only the second case becomes "not found".
    if (!*found) return std::unexpected(DbError::not_found("hive " + std::string(hive_id)));
    return std::move(**found);
}

// A hive without slots gives an empty list and no error; the caller decides what that means.
DbResult<std::vector<SlotCli>> read_hive_slots(db::Db& db, std::string_view hive_id) {
    return db.with_lock([&](Session& s) {
        return s.query_list("SELECT cli_name, model_variant FROM hive_clis WHERE hive_id = ?1 ORDER BY slot_index ASC",
                            [](Row& r) { return SlotCli{r.text(0), r.opt_text(1)}; }, hive_id);
    });
}

}  // namespace

// This is the text that goes into the `default_cli_distribution` column. One allocation of "a"
// with count 2 and no variant gives [{"cli_id":"a","count":2}].
std::string distribution_text(const std::vector<CliSlotAllocation>& allocations) {
    std::string out;
    json::write_list(out, allocations);
    return out;
}

// Parses both JSON texts before building the preset, so a failure yields no half-filled record. A
// `queen_mode` other than "active" reads as Standby without an error. `is_builtin` is set to false
// outright, since the listing query selects only such rows.
DbResult<RoomPreset> room_preset_from_row(const RoomPresetRow& row) {
    auto layout = json::parse(row.layout_json);
    if (!layout) return std::unexpected(DbError::invalid("stored layout_json corrupt: " + layout.error().to_string()));
    auto distribution = json::read_text<std::vector<CliSlotAllocation>>(row.default_cli_distribution);
    if (!distribution)
        return std::unexpected(
            DbError::invalid("stored cli distribution corrupt: " + distribution.error().to_string()));
    return RoomPreset{row.id,
                      row.name,
                      row.description,
                      std::move(*layout),
                      std::move(*distribution),
                      row.queen_mode == "active" ? QueenMode::Active : QueenMode::Standby,
                      false,
                      row.created_at};
}

// Stores the row as given, without checks of its own; those are in `db_create_room_preset`. The
// literal 0 for `is_builtin` is what makes the row visible to the list and delete statements.
DbResult<void> db_insert_room_preset(db::Db& db, const RoomPresetRow& row) {
    return without_count(db.with_lock([&](Session& s) {
        return s.execute(
            "INSERT INTO room_presets (id, name, description, layout_json, default_cli_distribution, queen_mode, "
            "is_builtin, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, ?7)",
            row.id, row.name, row.description, row.layout_json, row.default_cli_distribution, row.queen_mode,
            row.created_at);
    }));
}

// Dropping the row count makes an unknown id a success.
DbResult<void> db_delete_room_preset(db::Db& db, std::string_view id) {
    return without_count(db.with_lock(
        [&](Session& s) { return s.execute("DELETE FROM room_presets WHERE id = ?1 AND is_builtin = 0", id); }));
}

DbResult<std::vector<RoomPresetRow>> db_list_room_presets(db::Db& db) {
    return db.with_lock([](Session& s) {
        return s.query_list(
            "SELECT id, name, description, layout_json, default_cli_distribution, queen_mode, created_at FROM "
            "room_presets WHERE is_builtin = 0 ORDER BY created_at DESC",
            [](Row& r) {
                // The indexes follow the column order of the SELECT, and the braces follow the
                // field order of RoomPresetRow. All three must change together.
                return RoomPresetRow{r.text(0), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5), r.int64(6)};
            });
    });
}

// The checks run in a fixed order and the first failure is the one reported; nothing is written
// until all have passed. For the two JSON texts only valid JSON is asked for here, while the shape
// of the distribution is tested when the row is read back.
DbResult<RoomPresetRow> db_create_room_preset(db::Db& db, std::string_view name, std::string_view description,
                                              std::string_view layout_json, std::string_view distribution_json,
                                              std::string_view queen_mode, const Clock& now) {
    const std::string trimmed(util::trim(name));
    if (trimmed.empty()) return std::unexpected(DbError::invalid("name cannot be empty"));
    // Name and description are limited in characters, the JSON texts below in bytes. The name is
    // measured after trimming, so 80 characters with spaces around them still pass.
    if (char_count(trimmed) > kMaxRoomPresetNameChars)
        return std::unexpected(DbError::invalid("name too long (max 80 chars)"));
    if (char_count(description) > kMaxRoomPresetDescriptionChars)
        return std::unexpected(DbError::invalid("description too long (max 280 chars)"));
    // The size limits come before the parsing below, so an oversized text is refused without being
    // parsed.
    if (layout_json.size() > kMaxRoomPresetLayoutBytes)
        return std::unexpected(DbError::invalid("layout_json too large (max 65536 bytes)"));
    if (distribution_json.size() > kMaxRoomPresetDistributionBytes)
        return std::unexpected(DbError::invalid("default_cli_distribution too large (max 8192 bytes)"));
    if (auto ok = check_json_text("layout_json", layout_json); !ok) return std::unexpected(std::move(ok.error()));
    if (auto ok = check_json_text("default_cli_distribution", distribution_json); !ok)
        return std::unexpected(std::move(ok.error()));
    // A misspelt mode has to be stopped here, because reading it back would silently turn it into
    // Standby.
    if (queen_mode != "standby" && queen_mode != "active")
        return std::unexpected(
            DbError::invalid("queen_mode must be 'standby' or 'active' (got '" + std::string(queen_mode) + "')"));

    // The clock is read once, after the checks, and the returned row carries the same id and time
    // that were inserted.
    RoomPresetRow row{new_prefixed_id("rp_"),       trimmed,                 std::string(description),
                      std::string(layout_json),     std::string(distribution_json), std::string(queen_mode),
                      now()};
    if (auto inserted = db_insert_room_preset(db, row); !inserted) return std::unexpected(std::move(inserted.error()));
    return row;
}

DbResult<std::vector<RoomPreset>> room_presets_list(db::Db& db, const RoomPresetRegistry& registry) {
    std::vector<RoomPreset> out;
    out.reserve(registry.presets().size());
    for (const auto& preset : registry.presets()) out.push_back(builtin_result(preset));
    auto rows = db_list_room_presets(db);
    if (!rows) return std::unexpected(std::move(rows.error()));
    for (const auto& row : *rows) {
        auto preset = room_preset_from_row(row);
        if (!preset) return std::unexpected(std::move(preset.error()));
        out.push_back(std::move(*preset));
    }
    return out;
}

DbResult<std::optional<RoomPreset>> room_presets_get(db::Db& db, const RoomPresetRegistry& registry,
                                                     std::string_view id) {
    // A built-in is answered without touching the database.
    if (const RoomPreset* builtin = registry.find(id)) return std::optional<RoomPreset>(builtin_result(*builtin));
    auto rows = db_list_room_presets(db);
    if (!rows) return std::unexpected(std::move(rows.error()));
    for (const auto& row : *rows) {
        // Only the matching row is parsed, so another row with unreadable JSON does not fail this
        // lookup as it would fail the list.
        if (row.id != id) continue;
        auto preset = room_preset_from_row(row);
        if (!preset) return std::unexpected(std::move(preset.error()));
        return std::optional<RoomPreset>(std::move(*preset));
    }
    // An unknown id is a success holding an empty optional, not an error.
    return std::optional<RoomPreset>();
}

DbResult<void> room_presets_delete(db::Db& db, const RoomPresetRegistry& registry, std::string_view id) {
    // Needed because built-ins are not rows of the table: the DELETE alone would match nothing and
    // still report success.
    if (registry.find(id)) return std::unexpected(DbError::invalid("cannot delete built-in preset"));
    return db_delete_room_preset(db, id);
}

DbResult<RoomPreset> room_presets_create_from_current(db::Db& db, std::string_view hive_id, std::string_view name,
                                                      const Clock& now) {
    // Three separate holds of the lock (hive, slots, insert); they do not form one transaction.
    auto hive = read_hive_layout(db, hive_id);
    if (!hive) return std::unexpected(std::move(hive.error()));
    if (!hive->layout_json)
        return std::unexpected(DbError::invalid("hive " + std::string(hive_id) + " has no layout_json"));
    auto slots = read_hive_slots(db, hive_id);
    if (!slots) return std::unexpected(std::move(slots.error()));
    if (slots->empty())
        return std::unexpected(DbError::invalid("hive " + std::string(hive_id) + " has no CLI slots to snapshot"));

    // Grouped by CLI name, then model variant (none first), both compared byte by byte.
    std::map<std::pair<std::string, std::optional<std::string>>, std::int64_t> groups;
    // A new key starts at 0, so each slot adds one to its group. Slots (a, none), (b, x), (a,
    // none) become a with count 2 and b/x with count 1, and the counts add up to the number of
    // slots. The map's order, not `slot_index`, decides the order stored.
    for (const auto& slot : *slots) ++groups[{slot.cli_name, slot.model_variant}];
    std::vector<CliSlotAllocation> allocations;
    allocations.reserve(groups.size());
    for (const auto& [key, count] : groups) allocations.push_back({key.first, count, key.second});

    // Read once, so that the date in the description and `created_at` come from the same moment.
    const std::int64_t stamp = now();
    // The fixed words and the date take 31 characters, so a hive name longer than 249 passes the
    // limit of 280 and the create step answers Invalid.
    const std::string description = "Snapshotted from " + hive->name + " on " + utc_date(stamp);
    auto row = db_create_room_preset(db, name, description, *hive->layout_json, distribution_text(allocations),
                                     "standby", [stamp] { return stamp; });
    if (!row) return std::unexpected(std::move(row.error()));
    // Goes through the same conversion as the list, so the caller gets the preset in the form
    // later reads will give.
    return room_preset_from_row(*row);
}

}  // namespace quellorn::store
