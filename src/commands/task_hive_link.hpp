// The two links between tasks and hives, set separately: a task's primary hive
// (tasks.hive_id, which hive owns it) and a hive's current task
// (hives.current_task_id, what it is focused on). And the decision behind
// "start working" on a task: resume its hive, or open the new-hive wizard seeded
// from the task.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "db/db.hpp"
#include "db/store/clock.hpp"

namespace quellorn::commands {

struct StartWorkingAction {
    enum class Kind { ResumeHive, OpenWizardSeeded };
    Kind kind = Kind::OpenWizardSeeded;
    std::string hive_id;                   // resume_hive
    std::optional<std::string> preset_id;  // open_wizard_seeded, with name and task_id
    std::string name;
    std::string task_id;
    friend bool operator==(const StartWorkingAction&, const StartWorkingAction&) = default;
};

// {"kind":"resume_hive","hive_id"} or {"kind":"open_wizard_seeded","preset_id","name","task_id"}.
void write_json(std::string& out, const StartWorkingAction& v);

// A folder-safe hive name from a task title: ASCII letters lower-cased and
// digits kept, every run of other characters one "-" (none at the start), "-"
// removed from the end, then cut to 48 characters; "task-" and the first eight
// characters of the id when nothing is left.
std::string slugify_task_title(std::string_view title, std::string_view task_id);

// NotFound "task <id>" for an unknown task; a hive id that names no hive fails
// in SQLite. An archived hive is accepted.
[[nodiscard]] db::DbResult<void> task_set_primary_hive(db::Db& db, std::string_view task_id, std::string_view hive_id);

// Focuses the hive on the task and answers the task id; the task's own hive is
// left as it is. NotFound "task <id>", or "hive <id>" for an unknown or archived hive.
[[nodiscard]]
db::DbResult<std::string> hive_link_task(db::Db& db, std::string_view hive_id, std::string_view task_id,
                                         const store::Clock& now = store::system_clock());

// Clears the hive's focus; an unknown or archived hive is no error.
[[nodiscard]]
db::DbResult<void> hive_unlink_task(db::Db& db, std::string_view hive_id,
                                    const store::Clock& now = store::system_clock());

// Resume the task's hive when it has one that is active; otherwise (no hive, an
// archived one, or one that cannot be read) open the wizard seeded with the
// proposed name, the task and its room preset. Writes nothing.
[[nodiscard]] db::DbResult<StartWorkingAction> task_start_working(db::Db& db, std::string_view task_id);

}  // namespace quellorn::commands
