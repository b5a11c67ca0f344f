/*
 * Sets and clears the links between tasks and hives with single UPDATE statements, and works out
 * from reads alone what starting work on a task should lead to. Each database step takes the lock
 * for itself through with_lock, so a function with two steps gives it up in between and the second
 * step cannot rely on the first still holding. Failures come back as the error side of DbResult,
 * and where an unknown id matters it is recognised by an UPDATE that changed no row.
 */
#include "commands/task_hive_link.hpp"

#include "hives/hive_store.hpp"
#include "json/writer.hpp"
#include "tasks/task_store.hpp"

namespace quellorn::commands {

using db::DbResult;
using db::Session;

namespace {

constexpr std::size_t kSlugMaxChars = 48;

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The first `count` characters (not bytes) of a UTF-8 text.
std::string_view first_chars(std::string_view text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character, so only lead bytes are counted and the
        // cut below falls just before one, never inside a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (seen == count) return text.substr(0, i);
        ++seen;
    }
    return text;
}

}  // namespace

void write_json(std::string& out, const StartWorkingAction& v) {
    json::ObjectWriter object(out);
    if (v.kind == StartWorkingAction::Kind::ResumeHive) {
        object.field("kind", "resume_hive").field("hive_id", v.hive_id);
    } else {
        object.field("kind", "open_wizard_seeded")
            .field("preset_id", v.preset_id)
            .field("name", v.name)
            .field("task_id", v.task_id);
    }
    object.end();
}

std::string slugify_task_title(std::string_view title, std::string_view task_id) {
    std::string slug;
    // Every byte of a non-ASCII character is a separator, and a run of separators
    // gives one "-", so walking bytes is walking characters here.
    for (char c : title) {
        if (is_ascii_alnum(c)) {
            slug += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        } else if (!slug.empty() && slug.back() != '-') {
            // The empty test must come first, since back() needs a character; together the two
            // tests drop leading separators and fold runs. "Fix: Login (v2)!" becomes
            // "fix-login-v2-" here, and the loop below removes the last "-".
            slug += '-';
        }
    }
    while (!slug.empty() && slug.back() == '-') slug.pop_back();
    // The slug is pure ASCII by now, so cutting bytes cuts whole characters.
    if (slug.size() > kSlugMaxChars) slug.resize(kSlugMaxChars);
    if (slug.empty()) slug = "task-" + std::string(first_chars(task_id, 8));
    return slug;
}

DbResult<void> task_set_primary_hive(db::Db& db, std::string_view task_id, std::string_view hive_id) {
    return db.with_lock([&](Session& s) -> DbResult<void> {
        auto changed = s.execute("UPDATE tasks SET hive_id = ?2 WHERE id = ?1", task_id, hive_id);
        if (!changed) return std::unexpected(std::move(changed.error()));
        // SQLite counts a matched row even when its value stays the same, so zero means an unknown
        // task and not a link that was already set.
        if (*changed == 0) return std::unexpected(tasks::task_not_found(task_id));
        return {};
    });
}

DbResult<std::string> hive_link_task(db::Db& db, std::string_view hive_id, std::string_view task_id,
                                     const store::Clock& now) {
    // Read only for its error: an unknown task is reported before the hive is touched, and so
    // ahead of an unknown hive.
    auto task = db.with_lock([&](Session& s) { return tasks::db_get_task(s, task_id); });
    if (!task) return std::unexpected(std::move(task.error()));
    const std::int64_t stamp = now();
    return db.with_lock([&](Session& s) -> DbResult<std::string> {
        auto changed = s.execute(
            "UPDATE hives SET current_task_id = ?2, updated_at = ?3 WHERE id = ?1 AND archived_at IS NULL", hive_id,
            task_id, stamp);
        if (!changed) return std::unexpected(std::move(changed.error()));
        if (*changed == 0) return std::unexpected(hives::hive_not_found(hive_id));
        return std::string(task_id);
    });
}

DbResult<void> hive_unlink_task(db::Db& db, std::string_view hive_id, const store::Clock& now) {
    const std::int64_t stamp = now();
    return db.with_lock([&](Session& s) -> DbResult<void> {
        auto changed = s.execute(
            "UPDATE hives SET current_task_id = NULL, updated_at = ?2 WHERE id = ?1 AND archived_at IS NULL", hive_id,
            stamp);
        if (!changed) return std::unexpected(std::move(changed.error()));
        return {};
    });
}

DbResult<StartWorkingAction> task_start_working(db::Db& db, std::string_view task_id) {
    auto task = db.with_lock([&](Session& s) { return tasks::db_get_task(s, task_id); });
    if (!task) return std::unexpected(std::move(task.error()));

    // Built before the hive is looked at, because both a task without a hive and one whose hive
    // cannot be resumed return it.
    StartWorkingAction seeded;
    seeded.kind = StartWorkingAction::Kind::OpenWizardSeeded;
    seeded.preset_id = task->room_preset_id;
    seeded.name = slugify_task_title(task->title, task->id);
    seeded.task_id = task->id;
    if (!task->hive_id) return seeded;

    // Any failure to read the hive means there is no hive to resume: the wizard answer.
    auto hive = db.with_lock([&](Session& s) { return hives::db_get_hive(s, *task->hive_id); });
    if (hive && !hive->archived_at) {
        StartWorkingAction resume;
        resume.kind = StartWorkingAction::Kind::ResumeHive;
        resume.hive_id = hive->id;
        return resume;
    }
    return seeded;
}

}  // namespace quellorn::commands
