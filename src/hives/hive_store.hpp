// The hive rows: create, read, list, rename and recolour, store the layout, and
// archive. Hives are never deleted; an archived row can still be read by id.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/db.hpp"
#include "db/store/clock.hpp"
#include "hives/hive_records.hpp"

namespace quellorn::hives {

// NotFound "hive <id>".
db::DbError hive_not_found(std::string_view id);

// One row by id, active or archived, read while the caller holds the lock.
[[nodiscard]] db::DbResult<Hive> db_get_hive(db::Session& session, std::string_view id);

// Stores the trimmed name and the other fields as given; the id is the input's
// when present (even empty), else a new UUID. A taken id fails in SQLite.
[[nodiscard]]
db::DbResult<Hive> hive_create(db::Db& db, const CreateHiveInput& input, const store::Clock& now = store::system_clock());
[[nodiscard]] db::DbResult<Hive> hive_get(db::Db& db, std::string_view id);
// The active hives, oldest first.
[[nodiscard]] db::DbResult<std::vector<Hive>> hive_list(db::Db& db);
// Changes the members given and answers the row as stored. A name is held to the
// same rules as at creation, so no rename can store what creation refuses; an
// unknown or archived hive is NotFound and nothing is written.
[[nodiscard]]
db::DbResult<Hive> hive_update(db::Db& db, const UpdateHiveInput& input, const store::Clock& now = store::system_clock());
// Stores the layout text as given; NotFound for an unknown or archived hive.
[[nodiscard]]
db::DbResult<void> hive_update_layout(db::Db& db, std::string_view id, std::string_view layout_json,
                                      const store::Clock& now = store::system_clock());

// Ends every terminal session of a hive; the count it answers is not used.
using KillHiveSessions = std::function<void(std::string_view hive_id)>;

// Kills the hive's sessions first, outside the database lock and whatever the
// archive then answers; then marks the row archived and deletes its bookmark and
// recent entry in one transaction. NotFound for an unknown or archived hive.
[[nodiscard]]
db::DbResult<void> hive_archive(db::Db& db, std::string_view id, const KillHiveSessions& kill_sessions,
                                const store::Clock& now = store::system_clock());

}  // namespace quellorn::hives
