/*
 * Fits command arguments to store operations that want another shape. Some functions pack loose
 * values into a record or convert a list, others fill in the fixed local user or reorder
 * parameters. The database, preset registry and clock come from the caller, nothing is kept
 * between calls, and the store's result is returned unchanged.
 */
#include "app/commands/store_bodies.hpp"

#include <utility>

#include "db/store/graph_layout_store.hpp"
#include "db/store/room_presets_store.hpp"
#include "db/store/view_prefs_store.hpp"
#include "db/store/wizard_store.hpp"

namespace quellorn::app::commands {

db::DbResult<void> save_search_state(db::Db& db, std::string hive_id, std::string query, std::string replace,
                                     std::string opts_json, std::string expanded_json) {
    // The fields are filled by position and all five are strings, so a changed order in
    // SearchState would compile and put text in the wrong column.
    return store::search_state_set(db, store::SearchState{std::move(hive_id), std::move(query), std::move(replace),
                                                          std::move(opts_json), std::move(expanded_json)});
}

// Reading, saving and clearing must use the same user constant, or a saved draft would not be
// found again.
db::DbResult<std::optional<store::WizardDraft>> local_wizard_draft(db::Db& db) {
    return store::wizard_draft_get(db, store::kLocalUser);
}

db::DbResult<void> save_local_wizard_draft(db::Db& db, std::int64_t step, const std::string& payload_json,
                                           const store::Clock& now) {
    return store::wizard_draft_save(db, store::kLocalUser, step, payload_json, now);
}

db::DbResult<void> clear_local_wizard_draft(db::Db& db) { return store::wizard_draft_clear(db, store::kLocalUser); }

db::DbResult<std::vector<store::RoomPreset>> list_room_presets(const store::RoomPresetRegistry& registry, db::Db& db) {
    return store::room_presets_list(db, registry);
}

db::DbResult<std::optional<store::RoomPreset>> find_room_preset(const std::string& id,
                                                               const store::RoomPresetRegistry& registry, db::Db& db) {
    return store::room_presets_get(db, registry, id);
}

db::DbResult<void> delete_room_preset(const std::string& id, const store::RoomPresetRegistry& registry, db::Db& db) {
    return store::room_presets_delete(db, registry, id);
}

db::DbResult<std::uint64_t> save_graph_layout(db::Db& db, const std::string& hub_hash,
                                              const std::vector<store::GraphLayoutPointInput>& inputs,
                                              const store::Clock& now) {
    // One point is made per input, in input order. An empty list still reaches the save, with an
    // empty vector.
    std::vector<store::GraphLayoutPoint> points;
    points.reserve(inputs.size());
    for (const auto& input : inputs) points.push_back(input.to_point());
    return store::graph_layout_cache_save(db, hub_hash, points, now);
}

}  // namespace quellorn::app::commands
