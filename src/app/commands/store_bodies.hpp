// Store commands whose arguments do not map one to one onto a store operation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/db.hpp"
#include "db/db_error.hpp"
#include "db/store/clock.hpp"
#include "db/store/records.hpp"
#include "db/store/room_preset_registry.hpp"

namespace quellorn::app::commands {

// search_state_set: the five arguments are one row.
[[nodiscard]]
db::DbResult<void> save_search_state(db::Db& db, std::string hive_id, std::string query, std::string replace,
                                     std::string opts_json, std::string expanded_json);

// The new-hive wizard keeps one draft, the local user's.
[[nodiscard]] db::DbResult<std::optional<store::WizardDraft>> local_wizard_draft(db::Db& db);
[[nodiscard]]
db::DbResult<void> save_local_wizard_draft(db::Db& db, std::int64_t step, const std::string& payload_json,
                                           const store::Clock& now);
[[nodiscard]] db::DbResult<void> clear_local_wizard_draft(db::Db& db);

// Room presets: the shipped ones from `registry` and the user's own from `db`.
[[nodiscard]]
db::DbResult<std::vector<store::RoomPreset>> list_room_presets(const store::RoomPresetRegistry& registry, db::Db& db);
[[nodiscard]]
db::DbResult<std::optional<store::RoomPreset>> find_room_preset(const std::string& id,
                                                               const store::RoomPresetRegistry& registry, db::Db& db);
[[nodiscard]]
db::DbResult<void> delete_room_preset(const std::string& id, const store::RoomPresetRegistry& registry, db::Db& db);

// graph_layout_cache_upsert: the points as the page sends them (a null coordinate allowed).
[[nodiscard]]
db::DbResult<std::uint64_t> save_graph_layout(db::Db& db, const std::string& hub_hash,
                                              const std::vector<store::GraphLayoutPointInput>& inputs,
                                              const store::Clock& now);

}  // namespace quellorn::app::commands
