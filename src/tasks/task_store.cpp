/*
 * Reads and writes the task rows in SQLite. Creating, updating and moving check their input before
 * taking the database lock, then run their SQL under it and answer with the row read back through
 * db_get_task, so the caller gets what was stored rather than an echo of the input. Listing and
 * single reads share one column list and one row reader. Deletion collects the attachment paths
 * under the lock and removes the files after it is released. Session errors are passed on
 * unchanged.
 */
#include "tasks/task_store.hpp"

#include <cmath>

#include "db/store/text_rules.hpp"
#include "tasks/attachment_files.hpp"
#include "tasks/task_rules.hpp"
#include "util/text.hpp"

namespace quellorn::tasks {

using db::DbError;
using db::DbResult;
using db::Session;
using db::sqlite::Row;

namespace {

// The list columns are read as text whatever they hold, so that a damaged one
// reads as an empty list instead of failing the row.
constexpr std::string_view kSelectTask =
    "SELECT id, hive_id, parent_task_id, title, description, status, priority, position, CAST(tags_json AS TEXT), "
    "assigned_worker_id, required_capability, CAST(deps_json AS TEXT), CAST(acceptance_criteria_json AS TEXT), "
    "created_at, started_at, completed_at, room_preset_id FROM tasks";

// The indexes are the column order of kSelectTask, counted from 0, so a column added or moved
// there must be renumbered here. The opt_ readers serve the columns that may be null; the three
// list columns are decoded from their stored text.
Task task_from_row(Row& r) {
    Task t;
    t.id = r.text(0);
    t.hive_id = r.opt_text(1);
    t.parent_task_id = r.opt_text(2);
    t.title = r.text(3);
    t.description = r.text(4);
    t.status = r.text(5);
    t.priority = r.text(6);
    t.position = r.real(7);
    t.tags = read_stored_text_list(r.opt_text(8).value_or(""));
    t.assigned_worker_id = r.opt_text(9);
    t.required_capability = r.opt_text(10);
    t.deps = read_stored_text_list(r.opt_text(11).value_or(""));
    t.acceptance_criteria = read_stored_criteria(r.opt_text(12).value_or(""));
    t.created_at = r.int64(13);
    t.started_at = r.opt_int64(14);
    t.completed_at = r.opt_int64(15);
    t.room_preset_id = r.opt_text(16);
    return t;
}

// Keeps "not given" apart from "given but empty": an absent list stays absent, so the update
// leaves its column alone, while an empty list is encoded and replaces what was stored.
template <class T, class Encode>
std::optional<std::string> encoded(const std::optional<T>& list, Encode encode) {
    if (!list) return std::nullopt;
    return encode(*list);
}

}  // namespace

DbError task_not_found(std::string_view id) { return DbError::not_found("task " + std::string(id)); }

// The query answers in two layers, an error or an optional row, so a failed read and a missing id
// are told apart before the row is moved out. It takes a Session rather than the Db so that the
// writing functions can call it inside their own lock.
DbResult<Task> db_get_task(Session& s, std::string_view id) {
    auto found = s.query_optional(std::string(kSelectTask) + " WHERE id = ?1", task_from_row, id);
    if (!found) return std::unexpected(std::move(found.error()));
    if (!*found) return std::unexpected(task_not_found(id));
    return std::move(**found);
}

DbResult<Task> tasks_create(db::Db& db, const CreateTaskInput& input, const store::Clock& now) {
    // The checks run in a fixed order and the first failure is the one reported: with both a bad
    // status and an empty title, the caller hears about the status.
    if (auto ok = check_status(input.status); !ok) return std::unexpected(std::move(ok.error()));
    if (auto ok = check_priority(input.priority); !ok) return std::unexpected(std::move(ok.error()));
    const std::string title(util::trim(input.title));
    // The trimmed title is both tested and counted, so surrounding blanks do not use up the limit.
    if (auto ok = check_title(title, title); !ok) return std::unexpected(std::move(ok.error()));

    // An id supplied by the caller is used as it is; otherwise one is generated with the task_
    // prefix.
    const std::string id = input.id ? *input.id : store::new_prefixed_id("task_");
    const std::int64_t created_at = now();
    const std::string tags = stored_text_list(input.tags);
    const std::string deps = stored_text_list(input.deps);
    const std::string criteria = stored_criteria(input.acceptance_criteria);

    return db.with_lock([&](Session& s) -> DbResult<Task> {
        // Finds the end of the column. With a highest position of 2048 the new task gets 3072; in
        // an empty column MAX is null, COALESCE makes it 0 and the task gets 1024. IS treats two
        // nulls as equal, which makes the tasks without a hive a column of their own. Reading the
        // maximum and inserting share one lock, so two creations through it cannot pick the same
        // position.
        auto next = s.query_one(
            "SELECT COALESCE(MAX(position), 0.0) + 1024.0 FROM tasks WHERE status = ?1 AND (hive_id IS ?2 OR "
            "(hive_id IS NULL AND ?2 IS NULL))",
            [](Row& r) { return r.real(0); }, input.status, input.hive_id);
        const double position = next ? *next : kPositionStep;
        auto inserted = s.execute(
            "INSERT INTO tasks (id, hive_id, parent_task_id, title, description, status, priority, position, "
            "tags_json, assigned_worker_id, required_capability, deps_json, acceptance_criteria_json, created_at, "
            "room_preset_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)",
            id, input.hive_id, input.parent_task_id, title, input.description, input.status, input.priority,
            position, tags, input.assigned_worker_id, input.required_capability, deps, criteria, created_at,
            input.room_preset_id);
        if (!inserted) return std::unexpected(std::move(inserted.error()));
        return db_get_task(s, id);
    });
}

DbResult<Task> tasks_update(db::Db& db, const UpdateTaskInput& input, const store::Clock& now) {
    std::optional<std::string> title;
    // Here the title is checked before status and priority. The trimmed text is what gets stored,
    // but the length is counted on the text as sent.
    if (input.title) {
        title = std::string(util::trim(*input.title));
        if (auto ok = check_title(*title, *input.title); !ok) return std::unexpected(std::move(ok.error()));
    }
    if (input.status) {
        if (auto ok = check_status(*input.status); !ok) return std::unexpected(std::move(ok.error()));
    }
    if (input.priority) {
        if (auto ok = check_priority(*input.priority); !ok) return std::unexpected(std::move(ok.error()));
    }
    // Encoded before the lock is taken, which keeps the locked part down to the two statements.
    const auto tags = encoded(input.tags, stored_text_list);
    const auto deps = encoded(input.deps, stored_text_list);
    const auto criteria = encoded(input.acceptance_criteria, stored_criteria);
    const std::int64_t stamp = now();

    return db.with_lock([&](Session& s) -> DbResult<Task> {
        // A null parameter makes COALESCE keep the stored value, so absent members change nothing,
        // and no column can be set back to null this way. The right-hand sides see the row as it
        // was before the update, so COALESCE(?4, status) is the resulting status. A task created
        // as active therefore gets started_at even from an update of its title alone, and one
        // going straight from backlog to done gets both times from the same stamp. Times already
        // set are kept, also on a return to the backlog.
        auto updated = s.execute(
            "UPDATE tasks SET title = COALESCE(?2, title), description = COALESCE(?3, description), status = "
            "COALESCE(?4, status), priority = COALESCE(?5, priority), tags_json = COALESCE(?6, tags_json), "
            "assigned_worker_id = COALESCE(?7, assigned_worker_id), required_capability = COALESCE(?8, "
            "required_capability), deps_json = COALESCE(?9, deps_json), acceptance_criteria_json = COALESCE(?10, "
            "acceptance_criteria_json), room_preset_id = COALESCE(?12, room_preset_id), started_at = CASE WHEN "
            "started_at IS NULL AND COALESCE(?4, status) <> 'backlog' THEN ?11 ELSE started_at END, completed_at = "
            "CASE WHEN completed_at IS NULL AND COALESCE(?4, status) = 'done' THEN ?11 ELSE completed_at END WHERE "
            "id = ?1",
            input.id, title, input.description, input.status, input.priority, tags, input.assigned_worker_id,
            input.required_capability, deps, criteria, stamp, input.room_preset_id);
        if (!updated) return std::unexpected(std::move(updated.error()));
        // An unknown id updates no row without being an SQL error; this read is what turns it into
        // NotFound.
        return db_get_task(s, input.id);
    });
}

DbResult<Task> tasks_reorder(db::Db& db, const ReorderTaskInput& input, const store::Clock& now) {
    if (auto ok = check_status(input.new_status); !ok) return std::unexpected(std::move(ok.error()));
    // Positions are sort keys and feed MAX(position) + 1024.0 in tasks_create. After an infinite
    // one, later tasks of that column would be infinite too and tie with it. Finite fractions are
    // fine: 1536 falls between 1024 and 2048.
    if (!std::isfinite(input.new_position)) return std::unexpected(DbError::invalid("new_position must be finite"));
    const std::int64_t stamp = now();
    return db.with_lock([&](Session& s) -> DbResult<Task> {
        // Only the moved row is written; its neighbours keep their positions. The time stamps
        // follow the same first-time rule as in tasks_update.
        auto moved = s.execute(
            "UPDATE tasks SET status = ?2, position = ?3, started_at = CASE WHEN started_at IS NULL AND ?2 <> "
            "'backlog' THEN ?4 ELSE started_at END, completed_at = CASE WHEN completed_at IS NULL AND ?2 = 'done' "
            "THEN ?4 ELSE completed_at END WHERE id = ?1",
            input.task_id, input.new_status, input.new_position, stamp);
        if (!moved) return std::unexpected(std::move(moved.error()));
        if (*moved == 0) return std::unexpected(task_not_found(input.task_id));
        return db_get_task(s, input.task_id);
    });
}

DbResult<std::vector<Task>> tasks_list(db::Db& db, const std::optional<std::string>& hive_id) {
    return db.with_lock([&](Session& s) {
        // A null hive switches the filter off. With a hive given, tasks without one are left out,
        // since null equals nothing in SQL. Status sorts as text, so the groups come as active,
        // backlog, done, review, not in workflow order.
        return s.query_list(std::string(kSelectTask) + " WHERE (?1 IS NULL OR hive_id = ?1) ORDER BY status ASC, "
                                                       "position ASC",
                            task_from_row, hive_id);
    });
}

// Takes the lock itself; code that already holds it reads through db_get_task.
DbResult<Task> tasks_get(db::Db& db, std::string_view id) {
    return db.with_lock([&](Session& s) { return db_get_task(s, id); });
}

DbResult<void> tasks_delete(db::Db& db, std::string_view id) {
    auto files = db.with_lock([&](Session& s) -> DbResult<std::vector<std::string>> {
        // The paths must be read before the delete, because the attachment rows disappear together
        // with the task. Attachments without a local path have no file to remove.
        auto paths = s.query_list("SELECT local_path FROM task_attachments WHERE task_id = ?1 AND local_path IS NOT NULL",
                                  [](Row& r) { return r.text(0); }, id);
        if (!paths) return std::unexpected(std::move(paths.error()));
        auto deleted = s.execute("DELETE FROM tasks WHERE id = ?1", id);
        if (!deleted) return std::unexpected(std::move(deleted.error()));
        // Leaves before any file is touched when no task had this id.
        if (*deleted == 0) return std::unexpected(task_not_found(id));
        return std::move(*paths);
    });
    // Any failure under the lock ends here, so files are removed only once the delete has
    // succeeded.
    if (!files) return std::unexpected(std::move(files.error()));
    // The rows are gone for good; files left behind would be unreachable.
    remove_task_attachment_files(id, *files);
    return {};
}

}  // namespace quellorn::tasks
