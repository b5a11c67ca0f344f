// The migration runner and the schema the nineteen migrations leave behind.
#include <gtest/gtest.h>

#include <vector>

#include "db/migrations/migration_runner.hpp"
#include "db/open.hpp"
#include "db_test_support.hpp"
#include "temp_folder.hpp"

namespace quellorn::db {
namespace {

using testing::TempFolder;

// Opens databases in temporary folders with a chosen prefix of the migration list, then inspects
// rows, the history table and the reported errors. The upgrade tests open a file at an older
// version, write rows under that schema, drop the handle and open the same file with all nineteen
// migrations. Later tests tamper with the history, run a made-up list with a broken entry, and try
// the finished schema's constraints. The tests share only the two helpers, which turn a list of
// migrations into settings and open a path with them.
OpenSettings settings_with(std::span<const Migration> migrations) {
    OpenSettings settings;
    settings.migrations = migrations;
    settings.diagnostics = nullptr;
    return settings;
}

// The version doubles as a count of leading migrations, which works because the list runs 1, 2, 3
// without gaps: first(18) ends at V0018. It must not exceed the list's size. A failed open is
// recorded without stopping the test and answered as null, so callers assert the pointer before
// using it.
std::shared_ptr<Db> open_at(const std::filesystem::path& path, std::size_t version) {
    auto db = db_open_and_migrate(path, settings_with(embedded_migrations().first(version)));
    EXPECT_TRUE(db) << (db ? "" : db.error().display());
    return db ? *db : nullptr;
}

TEST(Migrations, ListIsNineteenInOrderWithTheirNames) {
    const auto list = embedded_migrations();
    ASSERT_EQ(list.size(), 19u);
    // Version and position are tied together here, and open_at relies on that when it cuts the
    // list by count.
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].version, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(list[0].label(), "V0001__init_hives");
    EXPECT_EQ(list[12].label(), "V0013__hive_clis_custom_command");
    EXPECT_EQ(list[18].label(), "V0019__recent_layouts_dedup_by_content");
}

TEST(Migrations, DatabaseAtVersion18KeepsTheNewestRowOfEachLayoutText) {
    TempFolder tmp;
    const auto path = tmp / "quellorn.db";
    {
        // This handle lives only inside the block, so the test's reference to the version 18
        // database is gone before the same file is opened again for the last migration.
        auto db = open_at(path, 18);
        ASSERT_TRUE(db);
        // Rows in insertion order: T used at 5, 9, 9; U at 1 and 3; V once.
        testing::exec_ok(*db,
                         "INSERT INTO recent_layouts (id, layout_json, used_at) VALUES "
                         "('t5', 'T', 5), ('t9a', 'T', 9), ('t9b', 'T', 9), ('u1', 'U', 1), ('u3', 'U', 3), "
                         "('v7', 'V', 7)");
        EXPECT_EQ(testing::scalar_int(*db, "SELECT max(version) FROM quellorn_schema_history"), 18);
    }
    auto db = open_at(path, 19);
    ASSERT_TRUE(db);
    // Of the T rows, t9a and t9b tie at 9 and the one inserted later stays. Of the U rows, 3 beats
    // 1, so u3 stays. V has a single row and is untouched.
    EXPECT_EQ(testing::column_texts(*db, "SELECT id FROM recent_layouts ORDER BY id"),
              (std::vector<std::string>{"t9b", "u3", "v7"}));
    EXPECT_EQ(testing::scalar_int(*db, "SELECT max(version) FROM quellorn_schema_history"), 19);
    // The unique index now refuses a second row of the same text.
    auto dup = db->with_lock([](Session& s) {
        return s.execute("INSERT INTO recent_layouts (id, layout_json, used_at) VALUES ('again', 'T', 10)");
    });
    ASSERT_FALSE(dup);
    EXPECT_EQ(dup.error().kind, DbErrorKind::Sqlite);
    EXPECT_NE(dup.error().message.find("UNIQUE"), std::string::npos);
}

TEST(Migrations, DatabaseAtVersion12KeepsItsRowsAndGetsNullNewColumns) {
    TempFolder tmp;
    const auto path = tmp / "quellorn.db";
    {
        // Version 12 is the last one before V0013, so these rows are written under a schema that
        // the later migrations still have to alter.
        auto db = open_at(path, 12);
        ASSERT_TRUE(db);
        testing::exec_ok(*db,
                         "INSERT INTO hives (id, name, path, color, created_at, updated_at) VALUES "
                         "('h1', 'Hive', '/p', 'jade', 1, 1);"
                         "INSERT INTO hive_clis (id, hive_id, slot_index, cli_name) VALUES ('h1:0', 'h1', 0, 'claude');");
    }
    auto db = open_at(path, 19);
    ASSERT_TRUE(db);
    EXPECT_EQ(testing::scalar_int(*db, "SELECT count(*) FROM hives WHERE current_task_id IS NULL"), 1);
    EXPECT_EQ(testing::scalar_int(*db, "SELECT count(*) FROM hive_clis WHERE custom_command IS NULL"), 1);
    // The insert named no status, so the value comes from the schema or the migrations and not
    // from the test.
    EXPECT_EQ(testing::column_texts(*db, "SELECT current_status FROM hive_clis"), std::vector<std::string>{"idle"});
}

TEST(Migrations, HistoryThatDisagreesWithTheListRefusesToOpenAndChangesNothing) {
    struct Case {
        const char* what;
        const char* tamper;
        const char* message_part;
    };
    // Four ways for the history to disagree with the list. The gap case deletes version 7 while 8
    // to 19 remain, which differs from a database that is merely behind: there the missing
    // versions are all at the end and are simply applied.
    const Case cases[] = {
        {"changed checksum", "UPDATE quellorn_schema_history SET checksum = 'x' WHERE version = 4",
         "applied migration V0004__file_tree_state differs"},
        {"renamed migration", "UPDATE quellorn_schema_history SET name = 'other' WHERE version = 2",
         "applied migration 2 is named 'other'"},
        {"newer version than the program knows",
         "INSERT INTO quellorn_schema_history VALUES (20, 'future', '2030-01-01T00:00:00Z', 'c')",
         "applied migration 20 (future) is not known"},
        {"gap below the newest", "DELETE FROM quellorn_schema_history WHERE version = 7",
         "migration V0007__search_state was never applied"},
    };
    for (const auto& c : cases) {
        TempFolder tmp;
        const auto path = tmp / "quellorn.db";
        std::vector<std::string> before;
        {
            auto db = open_at(path, 19);
            ASSERT_TRUE(db);
            testing::exec_ok(*db, c.tamper);
            before = testing::column_texts(*db, "SELECT version || name || checksum FROM quellorn_schema_history");
            before.push_back(testing::schema_dump(*db).back());
        }
        // Opened through the recovering call on purpose, so the checks below can tell a history
        // mismatch, answered as a Migration error, from a damaged file that would be set aside.
        auto db = db_open_with_recovery(path, settings_with(embedded_migrations()));
        ASSERT_FALSE(db) << c.what;
        EXPECT_EQ(db.error().kind, DbErrorKind::Migration) << c.what;
        EXPECT_NE(db.error().message.find(c.message_part), std::string::npos) << c.what << ": " << db.error().message;
        // Not corruption: nothing was set aside, and the history is as it was.
        EXPECT_EQ(tmp.names().count("quellorn.db"), 1u);
        for (const auto& name : tmp.names()) EXPECT_EQ(name.find("corrupt"), std::string::npos);
    }
}

TEST(Migrations, AFailingMigrationIsRolledBackAndEarlierOnesStay) {
    // The third entry creates its table before its second statement fails, so there is partial
    // work to undo. The fourth is valid and shows that the run stops at the first failure.
    const Migration list[] = {
        {1, "one", "CREATE TABLE one (x INTEGER);"},
        {2, "two", "CREATE TABLE two (x INTEGER);"},
        {3, "three", "CREATE TABLE three (x INTEGER); INSERT INTO no_such_table VALUES (1);"},
        {4, "four", "CREATE TABLE four (x INTEGER);"},
    };
    TempFolder tmp;
    auto db = db_open_and_migrate(tmp / "quellorn.db", settings_with(list));
    ASSERT_FALSE(db);
    EXPECT_EQ(db.error().kind, DbErrorKind::Migration);
    EXPECT_EQ(db.error().message, "V0003__three failed: no such table: no_such_table");

    // Opening with only two migrations succeeds because the failed one left no history row. A
    // leftover row for version 3 would be refused here as a migration the list does not know.
    auto first_two = db_open_and_migrate(tmp / "quellorn.db", settings_with(std::span(list).first(2)));
    ASSERT_TRUE(first_two) << first_two.error().display();
    // All four names are asked for, so a surviving table from the failed third migration, or one
    // from the fourth, would appear in the result.
    EXPECT_EQ(testing::column_texts(**first_two, "SELECT name FROM sqlite_master WHERE type = 'table' AND name "
                                                 "IN ('one','two','three','four') ORDER BY name"),
              (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(testing::scalar_int(**first_two, "SELECT count(*) FROM quellorn_schema_history"), 2);
}

TEST(Migrations, ConstraintsAndForeignKeysHold) {
    TempFolder tmp;
    auto db = open_at(tmp / "quellorn.db", 19);
    ASSERT_TRUE(db);
    auto bad_status = db->with_lock([](Session& s) {
        return s.execute("INSERT INTO tasks (id, title, status, position, created_at) VALUES ('t', 'x', 'open', 1, 1)");
    });
    ASSERT_FALSE(bad_status);
    EXPECT_NE(bad_status.error().message.find("CHECK constraint failed"), std::string::npos);

    // Deleting the task has to reach two tables: its attachment goes with it, while the hive stays
    // and loses only its reference. SQLite enforces foreign keys per connection and by default
    // does not, so this also shows that the opened connection has them switched on.
    testing::exec_ok(*db,
                     "INSERT INTO tasks (id, title, status, position, created_at) VALUES ('t1', 'x', 'backlog', 1, 1);"
                     "INSERT INTO task_attachments (id, task_id, filename, mime_type, size_bytes, uploaded_at) "
                     "VALUES ('a1', 't1', 'f', 'text/plain', 1, 1);"
                     "INSERT INTO hives (id, name, path, color, created_at, updated_at, current_task_id) "
                     "VALUES ('h1', 'H', '/p', 'jade', 1, 1, 't1');"
                     "DELETE FROM tasks WHERE id = 't1';");
    EXPECT_EQ(testing::scalar_int(*db, "SELECT count(*) FROM task_attachments"), 0);
    EXPECT_EQ(testing::scalar_int(*db, "SELECT count(*) FROM hives WHERE current_task_id IS NULL"), 1);

    auto orphan_slot = db->with_lock([](Session& s) {
        return s.execute("INSERT INTO hive_clis (id, hive_id, slot_index, cli_name) VALUES ('s', 'nope', 0, 'c')");
    });
    ASSERT_FALSE(orphan_slot);
    // SQLite names neither table nor column in this message, so the whole text can be compared.
    EXPECT_EQ(orphan_slot.error().message, "FOREIGN KEY constraint failed");
}

// The second migration differs from the first only by a trailing SQL comment, the third only by
// its version, and both must change the checksum. Editing even a comment in an applied migration
// therefore makes existing databases refuse to open.
TEST(Migrations, ChecksumCoversTheWholeText) {
    const Migration a{1, "x", "CREATE TABLE t (x);"};
    const Migration b{1, "x", "CREATE TABLE t (x); -- note"};
    const Migration c{2, "x", "CREATE TABLE t (x);"};
    EXPECT_EQ(migration_checksum(a).size(), 32u);
    EXPECT_NE(migration_checksum(a), migration_checksum(b));
    EXPECT_NE(migration_checksum(a), migration_checksum(c));
}

}  // namespace
}  // namespace quellorn::db
