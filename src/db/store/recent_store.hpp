// Capped lists of recent things: files per hive, hives (with their bookmarks).
// Each addition trims its list under the same hold of the database lock.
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

inline constexpr std::int64_t kRecentFilesPerHive = 50;
inline constexpr std::int64_t kRecentHivesKept = 50;
inline constexpr std::int64_t kRecentHivesListDefault = 10;

// `opened_at` is the caller's time (the page sends milliseconds) and replaces
// the stored one even when older; the hive keeps its 50 newest files.
[[nodiscard]]
db::DbResult<void> recent_files_touch(db::Db& db, std::string_view hive_id, std::string_view file_path,
                                      std::int64_t opened_at);
// At most 50 rows, 50 when no limit is given; 0 answers none.
[[nodiscard]]
db::DbResult<std::vector<RecentFile>> recent_files_list(db::Db& db, std::string_view hive_id,
                                                        std::optional<std::uint64_t> limit);
[[nodiscard]] db::DbResult<void> recent_files_forget(db::Db& db, std::string_view hive_id, std::string_view file_path);
[[nodiscard]] db::DbResult<void> recent_files_clear(db::Db& db, std::string_view hive_id);

// Upserts the row (a null layout or distribution keeps the stored text), keeps
// the 50 newest rows plus every bookmarked one, and answers the row as stored.
// Also called by the hive launch, which ignores its outcome.
[[nodiscard]]
db::DbResult<RecentHive> recent_hives_add(db::Db& db, const RecentHiveUpsert& input,
                                          const Clock& now = system_clock());
// Newest first; 10 rows when no limit is given, otherwise the limit held within 1..50.
[[nodiscard]] db::DbResult<std::vector<RecentHive>> recent_hives_list(db::Db& db, std::optional<std::uint64_t> limit);
[[nodiscard]] db::DbResult<void> recent_hives_remove(db::Db& db, std::string_view hive_id);

// "ad_hoc:" and the XXH3-64 of the path's bytes as 16 lower-case hex digits.
std::string recent_hives_ad_hoc_id(std::string_view path);

// Pins a hive id; pinning it again keeps the first bookmark id and moves the pin time.
[[nodiscard]]
db::DbResult<Bookmark> bookmarks_add(db::Db& db, std::string_view hive_id, const Clock& now = system_clock());
[[nodiscard]] db::DbResult<void> bookmarks_remove(db::Db& db, std::string_view hive_id);
[[nodiscard]] db::DbResult<std::vector<Bookmark>> bookmarks_list(db::Db& db);
// Bookmarks with the name, folder and colour of their active hive, else of their
// recent row; a bookmark with neither is left out.
[[nodiscard]] db::DbResult<std::vector<BookmarkWithMeta>> bookmarks_list_with_meta(db::Db& db);

}  // namespace quellorn::store
