// Room presets as the commands see them: the built-ins of the registry first,
// then the user's own, which are snapshots of a hive's layout and worker slots.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/db.hpp"
#include "db/store/clock.hpp"
#include "db/store/records.hpp"
#include "db/store/room_preset_registry.hpp"

namespace quellorn::store {

inline constexpr std::size_t kMaxRoomPresetNameChars = 80;
inline constexpr std::size_t kMaxRoomPresetDescriptionChars = 280;
inline constexpr std::size_t kMaxRoomPresetLayoutBytes = 65536;
inline constexpr std::size_t kMaxRoomPresetDistributionBytes = 8192;

// Built-ins in file order, then user presets newest first. One stored row that
// does not read back fails the whole list.
[[nodiscard]] db::DbResult<std::vector<RoomPreset>> room_presets_list(db::Db& db, const RoomPresetRegistry& registry);
[[nodiscard]]
db::DbResult<std::optional<RoomPreset>> room_presets_get(db::Db& db, const RoomPresetRegistry& registry,
                                                         std::string_view id);
// A built-in cannot be deleted; an unknown id is no error.
[[nodiscard]]
db::DbResult<void> room_presets_delete(db::Db& db, const RoomPresetRegistry& registry, std::string_view id);
// A new user preset from the hive's layout and its worker slots grouped by CLI and model.
[[nodiscard]]
db::DbResult<RoomPreset> room_presets_create_from_current(db::Db& db, std::string_view hive_id,
                                                          std::string_view name, const Clock& now = system_clock());

// Checks, stores and answers a user preset (name trimmed, other texts as given).
[[nodiscard]]
db::DbResult<RoomPresetRow> db_create_room_preset(db::Db& db, std::string_view name, std::string_view description,
                                                  std::string_view layout_json, std::string_view distribution_json,
                                                  std::string_view queen_mode, const Clock& now = system_clock());
[[nodiscard]] db::DbResult<void> db_insert_room_preset(db::Db& db, const RoomPresetRow& row);
[[nodiscard]] db::DbResult<void> db_delete_room_preset(db::Db& db, std::string_view id);
[[nodiscard]] db::DbResult<std::vector<RoomPresetRow>> db_list_room_presets(db::Db& db);

// A stored row in the result form, or Invalid when a stored JSON text does not read.
[[nodiscard]] db::DbResult<RoomPreset> room_preset_from_row(const RoomPresetRow& row);

// The compact distribution text of a list of allocations.
std::string distribution_text(const std::vector<CliSlotAllocation>& allocations);

}  // namespace quellorn::store
