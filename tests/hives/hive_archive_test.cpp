// Archiving a hive with live terminal sessions in a real pool: the sessions end,
// the row is marked, and the hive's bookmark and recent entry go.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "hives/command_fixture.hpp"

namespace quellorn::testing {
namespace {

class HiveArchive : public CommandsTest {
protected:
    std::string spawn_shell(const std::string& hive_id) {
        pty::SpawnOpts opts;
        opts.hive_id = hive_id;
        opts.cmd = "/bin/sh";
        opts.args = {"-c", "sleep 1000"};
        opts.cwd = tmp.path().string();
        opts.cols = 80;
        opts.rows = 24;
        auto id = pool->spawn(opts);
        EXPECT_TRUE(id.has_value()) << (id ? "" : id.error().display());
        return id ? *id : std::string();
    }
    std::uint64_t sessions_of(const std::string& hive_id) {
        for (const auto& [hive, n] : pool->per_hive_counts())
            if (hive == hive_id) return n;
        return 0;
    }
};

TEST_F(HiveArchive, EndsTheHivesSessionsAndForgetsItsBookmarkAndRecentEntry) {
    ok("hive_create", R"({"input":{"id":"H","name":"Hive","path":"/p","color":"jade"}})");
    ok("hive_create", R"({"input":{"id":"other","name":"Other","path":"/p","color":"jade"}})");
    ok("recent_hives_add", R"({"input":{"hive_id":"H","path":"/p","name":"Hive","color":"jade"}})");
    ok("recent_hives_add", R"({"input":{"hive_id":"other","path":"/p","name":"Other","color":"jade"}})");
    ok("bookmarks_add", R"({"hiveId":"H"})");
    ok("bookmarks_add", R"({"hiveId":"other"})");
    const std::string a = spawn_shell("H");
    const std::string b = spawn_shell("H");
    const std::string kept = spawn_shell("other");

    EXPECT_EQ(ok("hive_archive", R"({"id":"H"})"), "null");
    EXPECT_TRUE(sink->wait_until([&] { return sink->exit_of(a) && sink->exit_of(b); }));
    // The pool forgets a session right after reporting its end.
    for (int i = 0; i < 2000 && sessions_of("H") != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(sessions_of("H"), 0u);
    EXPECT_FALSE(sink->exit_of(kept).has_value());
    EXPECT_EQ(sessions_of("other"), 1u);

    auto hive = value("hive_get", R"({"id":"H"})");
    EXPECT_TRUE(hive.find("archived_at")->is_number());
    EXPECT_EQ(member(hive, "archived_at"), member(hive, "updated_at"));
    EXPECT_EQ(column_texts(*db, "SELECT hive_id FROM bookmarks"), std::vector<std::string>{"other"});
    EXPECT_EQ(column_texts(*db, "SELECT hive_id FROM recent_hives"), std::vector<std::string>{"other"});
    EXPECT_EQ(ok("hive_list").find(R"("id":"H")"), std::string::npos);
}

TEST_F(HiveArchive, AnArchivedOrUnknownHiveIsNotFoundButItsSessionsStillEnd) {
    ok("hive_create", R"({"input":{"id":"H","name":"Hive","path":"/p","color":"jade"}})");
    ok("hive_archive", R"({"id":"H"})");
    const std::int64_t archived_at = count("SELECT archived_at FROM hives WHERE id = 'H'");
    for (const std::string id : {"H", "ghost"}) {
        const std::string session = spawn_shell(id);
        EXPECT_EQ(refused("hive_archive", R"({"id":")" + id + "\"}"), db_error("not_found", "hive " + id));
        EXPECT_TRUE(sink->wait_for_exit(session)) << id;
    }
    EXPECT_EQ(count("SELECT archived_at FROM hives WHERE id = 'H'"), archived_at);
}

TEST_F(HiveArchive, SlotsTasksAndFocusStayWithTheArchivedHive) {
    ok("hive_launch", R"({"config":{"hive_id":"H","name":"Hive","path":"/p","color":"jade","layout_json":"{}",)"
                      R"("init_vrask_memory":false,"slots":[{"cli_id":"claude"}]}})");
    ok("tasks_create", R"({"input":{"id":"t","title":"T","hive_id":"H"}})");
    ok("hive_link_task", R"({"hiveId":"H","taskId":"t"})");
    ok("hive_archive", R"({"id":"H"})");
    EXPECT_EQ(count("SELECT count(*) FROM hive_clis WHERE hive_id = 'H'"), 1);
    EXPECT_EQ(member(value("tasks_get", R"({"id":"t"})"), "hive_id"), R"("H")");
    EXPECT_EQ(member(value("hive_get", R"({"id":"H"})"), "current_task_id"), R"("t")");
}

TEST_F(HiveArchive, NeedsTheTerminalPool) {
    DispatchHarness without_pool{hive_and_task_table()};
    without_pool.states.manage(db);
    ok("hive_create", R"({"input":{"id":"H","name":"Hive","path":"/p","color":"jade"}})");
    auto answer = without_pool.call("hive_archive", R"({"id":"H"})");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json, R"("state not managed for field `pool` on command `hive_archive`. You must register the )"
                           R"(state before using this command")");
    EXPECT_EQ(member(value("hive_get", R"({"id":"H"})"), "archived_at"), "null");
}

}  // namespace
}  // namespace quellorn::testing
