// What the new-hive wizard keeps between openings: its draft, the layouts the
// user saved under a name, and the five layouts hives were launched with last.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/db.hpp"
#include "db/store/clock.hpp"
#include "db/store/records.hpp"

namespace quellorn::store {

// The only user id the commands use.
inline constexpr std::string_view kLocalUser = "local";
inline constexpr std::size_t kMaxDraftPayloadBytes = 65536;
inline constexpr std::size_t kMaxLayoutPresetNameChars = 80;
inline constexpr std::size_t kMaxLayoutBytes = 65536;
inline constexpr std::int64_t kRecentLayoutsKept = 5;

[[nodiscard]] db::DbResult<std::optional<WizardDraft>> wizard_draft_get(db::Db& db, std::string_view user_id);
// Step 1..3, payload at most 64 KiB (not parsed); a later save replaces the draft.
[[nodiscard]]
db::DbResult<void> wizard_draft_save(db::Db& db, std::string_view user_id, std::int64_t step,
                                     std::string_view payload_json, const Clock& now = system_clock());
[[nodiscard]] db::DbResult<void> wizard_draft_clear(db::Db& db, std::string_view user_id);

[[nodiscard]] db::DbResult<std::vector<LayoutPreset>> layout_presets_list(db::Db& db);
// Stores the trimmed name and the layout text exactly as sent.
[[nodiscard]]
db::DbResult<LayoutPreset> layout_presets_create(db::Db& db, const LayoutPresetCreate& input,
                                                 const Clock& now = system_clock());
[[nodiscard]] db::DbResult<void> layout_presets_delete(db::Db& db, std::string_view id);

// Records a launched layout: a text already stored keeps its row and id and takes
// the new time; the five most recently used are kept. Also called by the hive
// launch, which ignores its outcome.
[[nodiscard]]
db::DbResult<RecentLayout> recent_layouts_add(db::Db& db, std::string_view layout_json,
                                              const Clock& now = system_clock());
// Most recently used first; 5 rows when no limit is given, 1 for 0, at most 5.
[[nodiscard]]
db::DbResult<std::vector<RecentLayout>> recent_layouts_list(db::Db& db, std::optional<std::uint8_t> limit);

}  // namespace quellorn::store
