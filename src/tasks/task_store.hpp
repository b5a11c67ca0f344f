// The task board's rows: create, change, move between columns, list, read and
// delete. A column is the tasks of one status in one hive (or in no hive);
// positions within it are sparse keys the board chooses, never renumbered here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/db.hpp"
#include "db/store/clock.hpp"
#include "tasks/task_records.hpp"

namespace quellorn::tasks {

inline constexpr double kPositionStep = 1024.0;

// NotFound "task <id>".
db::DbError task_not_found(std::string_view id);

// One row by id, read while the caller holds the lock.
[[nodiscard]] db::DbResult<Task> db_get_task(db::Session& session, std::string_view id);

// Placed 1024 after the highest position of its column. Never stamps started_at
// or completed_at, whatever the status.
[[nodiscard]]
db::DbResult<Task> tasks_create(db::Db& db, const CreateTaskInput& input, const store::Clock& now = store::system_clock());
// Changes the members given. The first update or move whose resulting status
// leaves the backlog stamps started_at, the first that reaches done completed_at.
[[nodiscard]]
db::DbResult<Task> tasks_update(db::Db& db, const UpdateTaskInput& input, const store::Clock& now = store::system_clock());
[[nodiscard]]
db::DbResult<Task> tasks_reorder(db::Db& db, const ReorderTaskInput& input,
                                 const store::Clock& now = store::system_clock());
// The hive's tasks, or every task when no hive is given; by status text, then position.
[[nodiscard]] db::DbResult<std::vector<Task>> tasks_list(db::Db& db, const std::optional<std::string>& hive_id);
[[nodiscard]] db::DbResult<Task> tasks_get(db::Db& db, std::string_view id);
// Deletes the row (its attachment rows and the hives' focus on it go with it
// through the schema), then removes its attachment files and their emptied folder.
[[nodiscard]] db::DbResult<void> tasks_delete(db::Db& db, std::string_view id);

}  // namespace quellorn::tasks
