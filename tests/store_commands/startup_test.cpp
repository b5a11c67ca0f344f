// What start-up meets on disk, then the store commands on the database it got:
// a first start, a damaged file, a file another process holds, an older schema,
// and the exit checkpoint.
#include <gtest/gtest.h>

#include "db/db_test_support.hpp"
#include "db/lock_holder.hpp"
#include "app/dispatcher.hpp"
#include "db/startup.hpp"
#include "store_fixture.hpp"

namespace quellorn::testing {
namespace {

// Opens databases the way start-up does, from folders prepared as missing, damaged, locked or out
// of date, and then runs commands on the result. Each test does its own opening with
// db::open_program_database or db::open_database_at_start_up; this type then joins the opened
// database and the built-in presets to a dispatcher. Tests that open the same folder twice let go
// of the first database before the second opening, so that the later one reads what is on disk.
struct Program {
    std::shared_ptr<db::Db> db;
    std::unique_ptr<DispatchHarness> harness;

    // The body uses the member db, because opened is empty after the move. The database and the
    // presets are both managed before the first command can run.
    explicit Program(std::shared_ptr<db::Db> opened) : db(std::move(opened)) {
        harness = std::make_unique<DispatchHarness>(app::commands::store_commands());
        harness->states.manage(db);
        harness->states.manage(shipped_room_presets());
    }
    std::string ok(const std::string& command, const std::string& args = "{}") {
        auto answer = harness->call(command, args);
        EXPECT_TRUE(answer.ok) << command << " -> " << answer.json;
        return answer.json;
    }
};

TEST(StoreStartUp, FirstStartCreatesTheStoreAndCommandsUseIt) {
    TempFolder tmp;
    const auto data_dir = tmp / "home/.local/share/quellorn";
    // The test creates none of these nested folders, so opening has to make them.
    auto opened = db::open_program_database(data_dir, quiet_open_settings());
    ASSERT_TRUE(opened) << opened.error().display();
    // The table count leaves out SQLite's own tables and the migration history. Both numbers are
    // exact, so a migration added later must be matched here.
    EXPECT_EQ(scalar_int(**opened, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                   "'sqlite_%' AND name != 'quellorn_schema_history'"),
              20);
    EXPECT_EQ(scalar_int(**opened, "SELECT count(*) FROM quellorn_schema_history"), 19);

    Program program(*opened);
    EXPECT_EQ(program.ok("app_kv_get", R"({"key":"current_hive_id"})"), "null");
    EXPECT_EQ(program.ok("app_kv_set", R"({"key":"current_hive_id","value":"h1"})"), "null");
    EXPECT_EQ(program.ok("app_kv_get", R"({"key":"current_hive_id"})"), R"("h1")");
}

TEST(StoreStartUp, DamagedFileIsSetAsideAndStartUpGoesOnWithAnEmptyStore) {
    TempFolder tmp;
    // A SQLite file begins with a fixed header text, so 8192 equal bytes cannot pass as a
    // database.
    write_bytes(tmp / "quellorn.db", std::string(8192, '\x07'));
    auto opened = db::open_program_database(tmp.path(), quiet_open_settings());
    ASSERT_TRUE(opened) << opened.error().display();
    bool quarantined = false;
    // The name ends in a suffix that varies, so only its start is compared.
    for (const auto& name : tmp.names()) quarantined |= name.rfind("quellorn.db.corrupt-", 0) == 0;
    EXPECT_TRUE(quarantined);

    Program program(*opened);
    EXPECT_EQ(program.ok("bookmarks_list"), "[]");
    EXPECT_EQ(program.ok("app_kv_set", R"({"key":"k","value":"v"})"), "null");
    EXPECT_EQ(program.ok("app_kv_get", R"({"key":"k"})"), R"("v")");
}

TEST(StoreStartUp, TheSetAsideFileIsToldToThePageOnceAndACleanStartTellsNothing) {
    TempFolder tmp;
    write_bytes(tmp / "quellorn.db", std::string(8192, '\x07'));
    auto settings = quiet_open_settings();
    // A fixed clock makes the suffix of the set-aside file predictable, so the whole notice can be
    // compared.
    settings.now_seconds = [] { return std::int64_t{1700000000}; };
    auto started = db::open_database_at_start_up(tmp.path(), settings);
    ASSERT_TRUE(started) << started.error().joined();
    DispatchHarness program(app::command_table());
    program.states.manage(started->notice);
    const std::string db_path = (tmp / "quellorn.db").string();
    EXPECT_EQ(program.call("db_recovery_notice").json,
              R"({"database_path":")" + db_path + R"(","set_aside_path":")" + db_path +
                  R"(.corrupt-1700000000","error":"sqlite error: file is not a database"})");
    // The first call used the notice up.
    EXPECT_EQ(program.call("db_recovery_notice").json, "null");

    // Let go of the database before the same file is opened again. That file is now the fresh one,
    // so the second start has nothing to report.
    started->db.reset();
    auto again = db::open_database_at_start_up(tmp.path(), settings);
    ASSERT_TRUE(again) << again.error().joined();
    DispatchHarness next_start(app::command_table());
    next_start.states.manage(again->notice);
    EXPECT_EQ(next_start.call("db_recovery_notice").json, "null");
}

TEST(StoreStartUp, FileHeldByAnotherProcessFailsTheOpenAndMovesNothing) {
    TempFolder tmp;
    LockHolder holder(tmp / "quellorn.db");
    ASSERT_TRUE(holder.holding());
    // Taken after the holder has the file, so that whatever it created counts as already there.
    const auto before = tmp.names();
    auto settings = quiet_open_settings();
    // Short waits let the open give up quickly. A locked file is not a damaged one, so it must not
    // be set aside.
    settings.busy_timeout = std::chrono::milliseconds(100);
    settings.retry_pause = std::chrono::milliseconds(20);
    auto opened = db::open_program_database(tmp.path(), settings);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().display(), "sqlite error: database is locked");
    EXPECT_EQ(tmp.names(), before);
}

TEST(StoreStartUp, SchemaAtVersion18IsMigratedAndDuplicateLayoutsFolded) {
    TempFolder tmp;
    {
        auto settings = quiet_open_settings();
        // Running only the first 18 migrations builds the older schema, which still accepts
        // several rows with the same layout text.
        settings.migrations = db::embedded_migrations().first(18);
        auto old = db::open_program_database(tmp.path(), settings);
        ASSERT_TRUE(old);
        exec_ok(**old,
                "INSERT INTO recent_layouts (id, layout_json, used_at) VALUES "
                "('rl_a', '{\"version\":1}', 5), ('rl_b', '{\"version\":1}', 9), ('rl_c', '{\"version\":1}', 9), "
                "('rl_d', '[]', 3)");
    }
    auto opened = db::open_program_database(tmp.path(), quiet_open_settings());
    ASSERT_TRUE(opened) << opened.error().display();
    Program program(*opened);
    // Of the three equal layouts, rl_a loses with the older time 5; rl_b and rl_c tie at 9 and
    // rl_c stays.
    EXPECT_EQ(program.ok("recent_layouts_list"),
              R"([{"id":"rl_c","layout_json":"{\"version\":1}","used_at":9},{"id":"rl_d","layout_json":"[]","used_at":3}])");
    // From now on recording a stored text updates its row instead of adding one.
    auto again = program.ok("recent_layouts_add", R"({"layoutJson":"[]"})");
    EXPECT_NE(again.find(R"("id":"rl_d")"), std::string::npos) << again;
    EXPECT_EQ(scalar_int(**opened, "SELECT count(*) FROM recent_layouts"), 2);
}

TEST(StoreStartUp, CleanExitLeavesAnEmptyWalAndTheDataInTheFile) {
    TempFolder tmp;
    {
        auto opened = db::open_program_database(tmp.path(), quiet_open_settings());
        ASSERT_TRUE(opened);
        Program program(*opened);
        for (int i = 0; i < 20; ++i)
            program.ok("recent_files_touch",
                       R"({"hiveId":"h","filePath":"f)" + std::to_string(i) + R"(","openedAt":)" + std::to_string(i) + "}");
        // The log must hold something first, or the check for zero bytes below would prove
        // nothing.
        ASSERT_GT(std::filesystem::file_size(tmp / "quellorn.db-wal"), 0u);
        db::db_checkpoint_on_exit(**opened, nullptr);
        // Measured while the database is still open, since SQLite normally deletes the log file
        // when the last connection closes.
        EXPECT_EQ(std::filesystem::file_size(tmp / "quellorn.db-wal"), 0u);
    }
    // The rows live in the main file: a copy of it alone holds them.
    std::filesystem::copy_file(tmp / "quellorn.db", tmp / "copy.db");
    auto copy = db::db_open_and_migrate(tmp / "copy.db", quiet_open_settings());
    ASSERT_TRUE(copy);
    // Twenty files are below the cap of fifty per hive, so every touch left a row.
    EXPECT_EQ(scalar_int(**copy, "SELECT count(*) FROM recent_files"), 20);
}

}  // namespace
}  // namespace quellorn::testing
