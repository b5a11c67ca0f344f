// A task's primary hive, a hive's current task, and what "start working" opens.
#include <gtest/gtest.h>

#include "commands/task_hive_link.hpp"
#include "hives/command_fixture.hpp"

namespace quellorn::testing {
namespace {

// Checks how a task title becomes a slug, then the commands that tie tasks and hives together. Two
// links are kept apart: the task's own hive_id, and the hive's current_task_id. Starting work
// follows the first, and either resumes that hive or opens the wizard seeded with the slug and the
// task's preset.
TEST(Slugs, FromTaskTitles) {
    struct Case {
        std::string title;
        std::string id;
        std::string slug;
    };
    const std::string a48(48, 'a');
    // Each run of other characters becomes one hyphen, with none kept at the ends, and the result
    // is cut to 48 characters. The cut comes after the trimming, so 47 letters and " bbb" end in a
    // hyphen. With nothing usable in the title, the slug is "task-" and the first 8 characters of
    // the id, counted in characters and not bytes. String literals are split after some escapes
    // because a following c or a would be read as another hex digit.
    const Case cases[] = {
        {"Fix: Login page (part 2)!", "t", "fix-login-page-part-2"},
        {"\xC3\x9cn\xC3\xAF" "code fa\xC3\xA7" "ade", "t", "n-code-fa-ade"},
        {std::string(60, 'a'), "t", a48},
        {a48.substr(0, 40) + "12345678 more", "t", a48.substr(0, 40) + "12345678"},
        {std::string(47, 'a') + " bbb", "t", std::string(47, 'a') + "-"},
        {"?!.,;", "task_0123abcd-rest", "task-task_012"},
        {"", "xy", "task-xy"},
        {"   ---   ", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "task-\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"--Leading and trailing--", "t", "leading-and-trailing"},
        {"MiXeD 42 CaSe", "t", "mixed-42-case"},
    };
    for (const Case& c : cases) EXPECT_EQ(commands::slugify_task_title(c.title, c.id), c.slug) << c.title;
}

class TaskLinks : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        ok("hive_create", R"({"input":{"id":"h1","name":"One","path":"/p","color":"jade"}})");
        ok("hive_create", R"({"input":{"id":"old","name":"Old","path":"/p","color":"jade"}})");
        ok("hive_archive", R"({"id":"old"})");
        ok("tasks_create", R"({"input":{"id":"t","title":"Fix: Login page (part 2)!","room_preset_id":"duo"}})");
        // Sets a time far in the past, so a command that touches a hive shows up as a value above
        // 5, even within the same second.
        exec_ok(*db, "UPDATE hives SET updated_at = 5");
    }
    std::int64_t updated_at(const std::string& hive) {
        return count("SELECT updated_at FROM hives WHERE id = '" + hive + "'");
    }
};

TEST_F(TaskLinks, PrimaryHive) {
    EXPECT_EQ(ok("task_set_primary_hive", R"({"taskId":"t","hiveId":"h1"})"), "null");
    EXPECT_EQ(member(value("tasks_get", R"({"id":"t"})"), "hive_id"), R"("h1")");
    // An archived hive is accepted; a missing one fails in the database.
    ok("task_set_primary_hive", R"({"taskId":"t","hiveId":"old"})");
    EXPECT_EQ(refused("task_set_primary_hive", R"({"taskId":"t","hiveId":"ghost"})"),
              db_error("sqlite", "FOREIGN KEY constraint failed"));
    EXPECT_EQ(refused("task_set_primary_hive", R"({"taskId":"ghost","hiveId":"h1"})"), db_error("not_found", "task ghost"));
    // Both failed calls left the last accepted hive in place.
    EXPECT_EQ(member(value("tasks_get", R"({"id":"t"})"), "hive_id"), R"("old")");
    // Setting the primary hive changes the task only; the hive's own time does not move.
    EXPECT_EQ(updated_at("h1"), 5);
}

TEST_F(TaskLinks, FocusingAHiveLeavesTheTasksOwnHive) {
    ok("task_set_primary_hive", R"({"taskId":"t","hiveId":"old"})");
    EXPECT_EQ(ok("hive_link_task", R"({"hiveId":"h1","taskId":"t"})"), R"("t")");
    EXPECT_EQ(member(value("hive_get", R"({"id":"h1"})"), "current_task_id"), R"("t")");
    EXPECT_GT(updated_at("h1"), 5);
    // Focusing t in h1 does not make h1 its primary hive.
    EXPECT_EQ(member(value("tasks_get", R"({"id":"t"})"), "hive_id"), R"("old")");

    EXPECT_EQ(refused("hive_link_task", R"({"hiveId":"h1","taskId":"ghost"})"), db_error("not_found", "task ghost"));
    // An archived hive is reported as not found, just like a missing one, although it is accepted
    // as a primary hive.
    for (const std::string hive : {"old", "ghost"})
        EXPECT_EQ(refused("hive_link_task", R"({"hiveId":")" + hive + R"(","taskId":"t"})"),
                  db_error("not_found", "hive " + hive));
    EXPECT_EQ(member(value("hive_get", R"({"id":"old"})"), "current_task_id"), "null");
    EXPECT_EQ(updated_at("old"), 5);
}

TEST_F(TaskLinks, Unlinking) {
    ok("hive_link_task", R"({"hiveId":"h1","taskId":"t"})");
    // Linking has just raised the time, so it is set back to 5 to let the unlinking show its own
    // change.
    exec_ok(*db, "UPDATE hives SET updated_at = 5");
    EXPECT_EQ(ok("hive_unlink_task", R"({"hiveId":"h1"})"), "null");
    EXPECT_EQ(member(value("hive_get", R"({"id":"h1"})"), "current_task_id"), "null");
    EXPECT_GT(updated_at("h1"), 5);
    // Unlinking an archived or unknown hive answers null like a real one, but must not touch the
    // archived row.
    for (const char* hive : {"old", "ghost"})
        EXPECT_EQ(ok("hive_unlink_task", std::string(R"({"hiveId":")") + hive + "\"}"), "null");
    EXPECT_EQ(updated_at("old"), 5);
}

TEST_F(TaskLinks, StartWorking) {
    // The name is the slug of the fixture task's title, and the preset is its room_preset_id.
    const std::string seeded = R"({"kind":"open_wizard_seeded","preset_id":"duo","name":"fix-login-page-part-2","task_id":"t"})";
    // No hive yet: the wizard, seeded.
    EXPECT_EQ(ok("task_start_working", R"({"taskId":"t"})"), seeded);
    ok("task_set_primary_hive", R"({"taskId":"t","hiveId":"h1"})");
    EXPECT_EQ(ok("task_start_working", R"({"taskId":"t"})"), R"({"kind":"resume_hive","hive_id":"h1"})");
    // An archived hive cannot be resumed.
    ok("task_set_primary_hive", R"({"taskId":"t","hiveId":"old"})");
    EXPECT_EQ(ok("task_start_working", R"({"taskId":"t"})"), seeded);
    // Nor one whose row cannot be read.
    exec_ok(*db, "PRAGMA foreign_keys = OFF; UPDATE tasks SET hive_id = 'gone' WHERE id = 't'; PRAGMA foreign_keys = ON");
    // With foreign keys off for a moment, the task could be pointed at a hive that does not exist.
    // The answer falls back to the wizard instead of failing.
    EXPECT_EQ(ok("task_start_working", R"({"taskId":"t"})"), seeded);

    // This title has no usable characters, so the name comes from the first 8 characters of the
    // id, "task_012". The task has no preset, which gives null.
    ok("tasks_create", R"({"input":{"id":"task_0123abcd","title":"!!!"}})");
    EXPECT_EQ(ok("task_start_working", R"({"taskId":"task_0123abcd"})"),
              R"({"kind":"open_wizard_seeded","preset_id":null,"name":"task-task_012","task_id":"task_0123abcd"})");
    EXPECT_EQ(refused("task_start_working", R"({"taskId":"ghost"})"), db_error("not_found", "task ghost"));
}

}  // namespace
}  // namespace quellorn::testing
