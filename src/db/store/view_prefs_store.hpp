// Per-hive view preferences: the file tree's expanded folders, the search
// panel's state, the source-control panel's toggle and draft, the diff layout.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/db.hpp"
#include "db/store/records.hpp"

namespace quellorn::store {

[[nodiscard]] db::DbResult<std::vector<FileTreeState>> file_tree_state_list(db::Db& db, std::string_view hive_id);
// Expanding stores a row; collapsing removes it.
[[nodiscard]]
db::DbResult<void> file_tree_state_set(db::Db& db, std::string_view hive_id, std::string_view path, bool expanded);
[[nodiscard]] db::DbResult<void> file_tree_state_clear(db::Db& db, std::string_view hive_id);

[[nodiscard]] db::DbResult<std::optional<SearchState>> search_state_get(db::Db& db, std::string_view hive_id);
[[nodiscard]] db::DbResult<void> search_state_set(db::Db& db, const SearchState& state);

[[nodiscard]]
db::DbResult<std::optional<SourceControlPrefs>> source_control_prefs_get(db::Db& db, std::string_view hive_id);
// Both columns are written: no message erases a stored draft.
[[nodiscard]]
db::DbResult<void> source_control_prefs_set(db::Db& db, std::string_view hive_id, bool signoff,
                                            const std::optional<std::string>& last_message);

[[nodiscard]] db::DbResult<std::optional<DiffPrefs>> diff_prefs_get(db::Db& db, std::string_view hive_id);
[[nodiscard]] db::DbResult<void> diff_prefs_set(db::Db& db, std::string_view hive_id, std::string_view layout);

}  // namespace quellorn::store
