// Key-value pairs, the editor's per-file positions and each pane's tab list.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/db.hpp"
#include "db/store/clock.hpp"
#include "db/store/records.hpp"

namespace quellorn::store {

[[nodiscard]] db::DbResult<std::optional<std::string>> app_kv_get(db::Db& db, std::string_view key);
[[nodiscard]] db::DbResult<void> app_kv_set(db::Db& db, std::string_view key, std::string_view value);

[[nodiscard]]
db::DbResult<std::optional<EditorState>> editor_state_get(db::Db& db, std::string_view hive_id,
                                                          std::string_view file_path);
// Stamps the row with now and answers what was written (not read back).
[[nodiscard]]
db::DbResult<EditorState> editor_state_upsert(db::Db& db, const UpsertEditorStateInput& input,
                                              const Clock& now = system_clock());
// True when a row was deleted.
[[nodiscard]] db::DbResult<bool> editor_state_delete(db::Db& db, std::string_view hive_id, std::string_view file_path);

[[nodiscard]] db::DbResult<std::vector<EditorTab>> editor_tabs_list_all(db::Db& db);
[[nodiscard]] db::DbResult<std::vector<EditorTab>> editor_tabs_list_pane(db::Db& db, std::string_view pane_id);
// All or nothing: on any failure the pane keeps the tabs it had.
[[nodiscard]] db::DbResult<void> editor_tabs_replace_pane(db::Db& db, const ReplacePaneTabsInput& input);
[[nodiscard]] db::DbResult<void> editor_tabs_clear_pane(db::Db& db, std::string_view pane_id);

}  // namespace quellorn::store
