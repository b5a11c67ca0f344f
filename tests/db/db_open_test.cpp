// Opening the database file: first start, reopen, corruption, locks, exit checkpoint.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <mutex>
#include <optional>

#include "db/open.hpp"
#include "db_test_support.hpp"
#include "lock_holder.hpp"
#include "temp_folder.hpp"

namespace quellorn::db {
namespace {

using testing::TempFolder;

// Collects the diagnostic events of one open.
struct Recorder {
    // Tests read this vector without taking the mutex, and do so only once the call that reports
    // into it has returned.
    std::vector<DiagnosticEvent> events;
    std::mutex mutex;
    // The returned function captures this object's address, so a Recorder has to outlive each
    // handle or settings object that holds its sink. The tests declare the Recorder before the
    // database handle, which makes the handle go away first.
    DiagnosticSink sink() {
        return [this](const DiagnosticEvent& e) {
            std::lock_guard lock(mutex);
            events.push_back(e);
        };
    }
};

// Settings that send diagnostics to the recorder and leave the timeouts at their defaults. Tests
// about locks then shorten the timeouts on their own copy.
OpenSettings quiet_settings(Recorder& recorder) {
    OpenSettings settings;
    settings.diagnostics = recorder.sink();
    // A fixed clock makes the name of a quarantined file predictable: a corrupt quellorn.db
    // becomes quellorn.db.corrupt-1700000000, and the tests compare that name literally.
    settings.now_seconds = [] { return std::int64_t{1700000000}; };
    return settings;
}

// Compared element by element with a query that ends in ORDER BY name, so a new table has to be
// inserted at its place in byte order. The underscore sorts before lowercase letters, which is why
// hive_clis precedes hives and task_attachments precedes tasks.
const std::vector<std::string> kTables = {
    "app_kv",          "bookmarks",        "cli_detections",     "diff_prefs",       "editor_state",
    "editor_tabs",     "file_tree_state",  "graph_layout_cache", "hive_clis",        "hives",
    "layout_presets",  "recent_files",     "recent_hives",       "recent_layouts",   "room_presets",
    "search_state",    "source_control_prefs", "task_attachments", "tasks",          "wizard_drafts"};

// Kept in the same byte order as the table list, and holding names with the idx_ prefix only.
// Indexes that SQLite creates by itself for UNIQUE or PRIMARY KEY columns are named
// sqlite_autoindex_ and do not belong here.
const std::vector<std::string> kIndexes = {
    "idx_bookmarks_pinned",          "idx_editor_state_updated_at",   "idx_editor_tabs_pane_order",
    "idx_file_tree_state_hive",      "idx_graph_layout_cache_hub",    "idx_hive_clis_hive_id",
    "idx_hives_active",              "idx_hives_current_task",        "idx_layout_presets_created",
    "idx_recent_files_opened",       "idx_recent_hives_opened",       "idx_recent_layouts_layout_json",
    "idx_recent_layouts_used",       "idx_room_presets_created",      "idx_task_attachments_task",
    "idx_tasks_hive_status_position", "idx_tasks_status_position"};

// Opens in a folder two levels deep of which neither level exists yet, then checks folder mode,
// files, schema, migration history and connection settings through the one handle that is still
// open.
TEST(DbOpen, FirstStartCreatesPrivateFolderEveryTableAndNineteenMigrations) {
    TempFolder tmp;
    Recorder recorder;
    const auto data_dir = tmp / "xdg/quellorn";
    auto db = open_program_database(data_dir, quiet_settings(recorder));
    ASSERT_TRUE(db) << db.error().display();

    // The word struct is required, because the function stat hides the type of the same name.
    struct stat info{};
    ASSERT_EQ(::stat(data_dir.c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions of owner, group and others. 0700
    // means that only the owner can list or enter the folder.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::exists(data_dir / "quellorn.db"));
    // The log and its shared-memory index exist while a connection is open. SQLite normally
    // removes both when the last one closes, so these checks need db to be alive.
    EXPECT_TRUE(std::filesystem::exists(data_dir / "quellorn.db-wal"));
    EXPECT_TRUE(std::filesystem::exists(data_dir / "quellorn.db-shm"));

    // The filter leaves out SQLite's own tables and the migration history, so only tables that
    // hold program data are compared with the list.
    auto tables = testing::column_texts(
        **db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
              "AND name != 'quellorn_schema_history' ORDER BY name");
    EXPECT_EQ(tables, kTables);
    auto indexes = testing::column_texts(
        **db, "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' ORDER BY name");
    EXPECT_EQ(indexes, kIndexes);

    // Joining the ordered versions into one text checks several things at once: a gap, a repeated
    // version or an extra one would each change the string. A new migration has to extend this
    // text and the count of 19 used in other tests.
    EXPECT_EQ(testing::column_texts(**db, "SELECT group_concat(version) FROM (SELECT version FROM "
                                          "quellorn_schema_history ORDER BY version)"),
              std::vector<std::string>{"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19"});
    EXPECT_EQ(testing::column_texts(**db, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    // SQLite keeps foreign_keys and synchronous per connection, not in the file, so every open has
    // to set them again. That is why they are read through the handle under test. WAL mode, in
    // contrast, is stored in the database file.
    EXPECT_EQ(testing::scalar_int(**db, "PRAGMA foreign_keys"), 1);
    EXPECT_EQ(testing::scalar_int(**db, "PRAGMA synchronous"), 1);  // NORMAL
    EXPECT_TRUE(recorder.events.empty());
}

// The inner block ends the first handle before the second open, so the second one works from what
// is on disk. A migration that ran twice would show up as a changed schema dump or as more than 19
// history rows, and a recreated file would have lost the row 'k'.
TEST(DbOpen, ReopeningAtTheNewestVersionChangesNothing) {
    TempFolder tmp;
    Recorder recorder;
    std::vector<std::string> before;
    {
        auto db = db_open_and_migrate(tmp / "quellorn.db", quiet_settings(recorder));
        ASSERT_TRUE(db);
        testing::exec_ok(**db, "INSERT INTO app_kv (key, value) VALUES ('k', 'v')");
        before = testing::schema_dump(**db);
    }
    auto again = db_open_and_migrate(tmp / "quellorn.db", quiet_settings(recorder));
    ASSERT_TRUE(again) << again.error().display();
    EXPECT_EQ(testing::schema_dump(**again), before);
    EXPECT_EQ(testing::scalar_int(**again, "SELECT count(*) FROM quellorn_schema_history"), 19);
    EXPECT_EQ(testing::column_texts(**again, "SELECT value FROM app_kv WHERE key = 'k'"), std::vector<std::string>{"v"});
}

// A main file that is no database is renamed together with its log, a fresh database takes its
// place, and the caller gets a working handle plus one warning.
TEST(DbOpen, GarbageFileIsQuarantinedWithItsWalAndStartUpGoesOn) {
    TempFolder tmp;
    Recorder recorder;
    // 4096 bytes of the letter Z. A SQLite file starts with the text "SQLite format 3", so the
    // header check rejects this content as not being a database.
    const std::string garbage(4096, '\x5a');
    testing::write_bytes(tmp / "quellorn.db", garbage);
    testing::write_bytes(tmp / "quellorn.db-wal", "left over");

    auto db = db_open_with_recovery(tmp / "quellorn.db", quiet_settings(recorder));
    ASSERT_TRUE(db) << db.error().display();

    // The suffix is the fixed clock value from quiet_settings. The log's name is built by adding
    // -wal after the whole new name, so the moved pair still matches the way SQLite looks for a
    // log beside its database.
    const std::string moved = "quellorn.db.corrupt-1700000000";
    EXPECT_EQ(testing::read_bytes(tmp / moved), garbage);
    // The failed attempt left the log exactly as it was found.
    EXPECT_EQ(testing::read_bytes(tmp / (moved + "-wal")), "left over");
    EXPECT_EQ(testing::scalar_int(**db, "SELECT count(*) FROM quellorn_schema_history"), 19);

    // Stops the test here if there is no event, since the next line indexes the vector.
    ASSERT_EQ(recorder.events.size(), 1u);
    const auto& event = recorder.events[0];
    EXPECT_EQ(event.level, DiagnosticLevel::Warn);
    EXPECT_EQ(event.target, "quellorn::db");
    EXPECT_EQ(event.message, "local sqlite database is corrupt; quarantined corrupt file and recreating fresh");
    // The lookup gives a pointer that is null for an absent field, so presence is asserted before
    // the value is read. The value itself may be empty too, hence value_or.
    ASSERT_NE(event.field("error"), nullptr);
    EXPECT_NE(event.field("error")->value_or("").find("not a database"), std::string::npos);
    ASSERT_NE(event.field("quarantined"), nullptr);
    EXPECT_EQ(event.field("quarantined")->value_or(""), (tmp / moved).string());
}

// Includes the setuid, setgid and sticky bits, unlike the folder check above. EXPECT is used
// because ASSERT cannot be used in a function that returns a value. If stat fails, the zeroed
// struct yields mode 0, which matches none of the expected modes.
mode_t mode_of(const std::filesystem::path& p) {
    struct stat info{};
    EXPECT_EQ(::stat(p.c_str(), &info), 0) << p;
    return info.st_mode & 07777;
}

// The reported variant returns the handle together with an optional record of what was moved. The
// three cases fix when that record is filled: for a corrupt file, but not for an absent file or a
// healthy one.
TEST(DbOpen, RecoveryReportsWhatItSetAsideAndNothingOtherwise) {
    struct Case {
        const char* name;
        // Returns void so that ASSERT can be used inside. A failed ASSERT leaves only the lambda,
        // not the test around it.
        std::function<void(const TempFolder&)> prepare;
        bool set_aside;
    };
    const Case cases[] = {
        {"garbage", [](const TempFolder& tmp) { testing::write_bytes(tmp / "quellorn.db", std::string(4096, '\x5a')); },
         true},
        {"first start", [](const TempFolder&) {}, false},
        {"healthy database",
         [](const TempFolder& tmp) {
             Recorder quiet;
             // The opened handle is a temporary that ends with this statement, so the file is
             // already closed when the recovery under test opens it.
             ASSERT_TRUE(db_open_and_migrate(tmp / "quellorn.db", quiet_settings(quiet)));
         },
         false},
    };
    for (const auto& c : cases) {
        TempFolder tmp;
        Recorder recorder;
        c.prepare(tmp);
        auto opened = db_open_with_recovery_reported(tmp / "quellorn.db", quiet_settings(recorder));
        ASSERT_TRUE(opened) << c.name << ": " << opened.error().display();
        // Checked for all three cases: whatever was found on disk, the caller ends up with a fully
        // migrated database.
        EXPECT_EQ(testing::scalar_int(*opened->db, "SELECT count(*) FROM quellorn_schema_history"), 19) << c.name;
        ASSERT_EQ(opened->set_aside.has_value(), c.set_aside) << c.name;
        if (!c.set_aside) continue;
        EXPECT_EQ(opened->set_aside->database, tmp / "quellorn.db");
        EXPECT_EQ(opened->set_aside->moved_to, tmp / "quellorn.db.corrupt-1700000000");
        // The record keeps the display form with its "sqlite error: " prefix, not the bare
        // message.
        EXPECT_EQ(opened->set_aside->error, "sqlite error: file is not a database");
    }
}

// Each open has to bring the main file, the log and the index to 0600, whether it creates them or
// finds them with wider modes. The insert after the open makes sure the log and index exist in the
// first-start case too.
TEST(DbOpen, DatabaseFilesArePrivateWhetherNewOrFoundOpen) {
    struct Case {
        const char* name;
        std::optional<mode_t> found;  // the mode of the three files before the open; none: first start
        mode_t expected;
    };
    const Case cases[] = {
        {"first start", std::nullopt, 0600},
        {"readable by all", 0644, 0600},
        {"writable by all", 0666, 0600},
        {"already private", 0600, 0600},
    };
    const char* suffixes[] = {"", "-wal", "-shm"};
    for (const auto& c : cases) {
        TempFolder tmp;
        Recorder recorder;
        const auto path = tmp / "quellorn.db";
        sqlite3* keeper = nullptr;  // keeps the log and its index in place, as after a crash
        if (c.found) {
            // Creates the schema and closes at once, because the raw connection below needs the
            // app_kv table to write into.
            ASSERT_TRUE(db_open_and_migrate(path, quiet_settings(recorder)));
            ASSERT_EQ(sqlite3_open(path.c_str(), &keeper), SQLITE_OK);
            // This write makes the log and index appear. As long as keeper stays open they are not
            // removed, so chmod finds all three files and the open under test meets them with the
            // mode of the case.
            ASSERT_EQ(sqlite3_exec(keeper, "INSERT INTO app_kv (key, value) VALUES ('k', 'v')", nullptr, nullptr, nullptr),
                      SQLITE_OK);
            for (const char* suffix : suffixes) ASSERT_EQ(::chmod((path.string() + suffix).c_str(), *c.found), 0);
        }
        auto db = db_open_and_migrate(path, quiet_settings(recorder));
        ASSERT_TRUE(db) << c.name << ": " << db.error().display();
        // Uses another key than the row written by keeper, since app_kv allows a key only once.
        testing::exec_ok(**db, "INSERT INTO app_kv (key, value) VALUES ('k2', 'v')");
        for (const char* suffix : suffixes)
            EXPECT_EQ(mode_of(path.string() + suffix), c.expected) << c.name << " " << suffix;
        EXPECT_TRUE(recorder.events.empty()) << c.name;
        if (keeper) sqlite3_close(keeper);
    }
}

// A lock is not damage, so a healthy file in use elsewhere must not be renamed. The open tries
// twice, then returns the lock error and reports it once at error level.
TEST(DbOpen, LockHeldThroughBothAttemptsFailsWithTheFirstErrorAndMovesNothing) {
    TempFolder tmp;
    Recorder recorder;
    testing::LockHolder holder(tmp / "quellorn.db");
    ASSERT_TRUE(holder.holding());
    // Taken after the lock holder has started, so that files it creates count as present before
    // the open.
    const auto before = tmp.names();

    auto settings = quiet_settings(recorder);
    // Short waits keep the test quick. The timeout bounds how long SQLite waits on the lock within
    // an attempt, and the pause separates the two attempts.
    settings.busy_timeout = std::chrono::milliseconds(150);
    settings.retry_pause = std::chrono::milliseconds(50);
    int retries = 0;
    // The hook runs between the attempts, so a count of 1 proves that there was exactly one retry.
    settings.before_retry = [&] { ++retries; };

    auto db = db_open_with_recovery(tmp / "quellorn.db", settings);
    ASSERT_FALSE(db);
    EXPECT_EQ(db.error(), DbError::sqlite("database is locked"));
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(tmp.names(), before);
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].level, DiagnosticLevel::Error);
    EXPECT_EQ(recorder.events[0].message,
              "local sqlite failed to open and is not corruption; refusing to wipe — propagating");
    EXPECT_EQ(recorder.events[0].field("error")->value_or(""), "sqlite error: database is locked");
}

TEST(DbOpen, LockReleasedBeforeTheRetryOpensAndMovesNothing) {
    TempFolder tmp;
    Recorder recorder;
    testing::LockHolder holder(tmp / "quellorn.db");
    ASSERT_TRUE(holder.holding());

    auto settings = quiet_settings(recorder);
    settings.busy_timeout = std::chrono::milliseconds(150);
    settings.retry_pause = std::chrono::milliseconds(50);
    // Frees the lock at the only point where it matters: after the first attempt has failed and
    // before the second starts. The result does not depend on timing between threads.
    settings.before_retry = [&] { holder.release(); };

    auto db = db_open_with_recovery(tmp / "quellorn.db", settings);
    ASSERT_TRUE(db) << db.error().display();
    EXPECT_EQ(testing::scalar_int(**db, "SELECT count(*) FROM quellorn_schema_history"), 19);
    for (const auto& name : tmp.names()) EXPECT_EQ(name.find("corrupt"), std::string::npos) << name;
    // A retry that succeeds is not reported, so a short lock at start-up leaves no diagnostic
    // behind.
    EXPECT_TRUE(recorder.events.empty());
}

// A regular file stands where a parent folder is needed, so creating the folders fails before
// SQLite is involved. The error keeps the kind Io with the system's own text, and nothing is
// quarantined.
TEST(DbOpen, FolderThatCannotBeMadeIsAnIoErrorAndNotCorruption) {
    TempFolder tmp;
    Recorder recorder;
    testing::write_bytes(tmp / "plain-file", "x");
    auto db = db_open_with_recovery(tmp / "plain-file/sub/quellorn.db", quiet_settings(recorder));
    ASSERT_FALSE(db);
    EXPECT_EQ(db.error().kind, DbErrorKind::Io);
    EXPECT_EQ(db.error().message, "Not a directory");
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].level, DiagnosticLevel::Error);
    EXPECT_EQ(tmp.names(), (std::set<std::string>{"plain-file"}));
}

// Both functions take text that is already in lower case, and the loop does that lowering as a
// caller must. Matching is on the words after any prefix: a migration error that wraps "is not a
// database" still counts as corruption, while an unknown migration 20 counts as neither.
TEST(DbOpen, ErrorTextTestsIgnoreCaseAndLookAtTheWordsOnly) {
    struct Case {
        std::string display;
        bool lock;
        bool corrupt;
    };
    const Case cases[] = {
        {"sqlite error: database is locked", true, false},
        {"sqlite error: DATABASE IS BUSY", true, false},
        {"sqlite error: database disk image is malformed", false, true},
        {"SQLITE ERROR: THE DISK IMAGE IS BAD", false, true},
        {"sqlite error: file is not a database", false, true},
        {"migration error: V0003__editor_tabs failed: file is encrypted or is not a database", false, true},
        {"io error: Permission denied", false, false},
        {"migration error: applied migration 20 (future) is not known to this program", false, false},
    };
    for (const auto& c : cases) {
        std::string lowered = c.display;
        // The cast to unsigned char matters because tolower is undefined for negative values other
        // than EOF, and plain char may be signed.
        for (auto& ch : lowered) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(names_lock_contention(lowered), c.lock) << c.display;
        EXPECT_EQ(names_corruption(lowered), c.corrupt) << c.display;
    }
}

// The second argument becomes the suffix, here 42. Each of the three files is moved if present,
// and the returned path refers to the main file alone, so an empty result does not mean that
// nothing was moved.
TEST(DbOpen, QuarantineMovesOnlyWhatExists) {
    {
        TempFolder tmp;
        testing::write_bytes(tmp / "quellorn.db", "main");
        testing::write_bytes(tmp / "quellorn.db-wal", "wal");
        EXPECT_EQ(quarantine_database_files(tmp / "quellorn.db", 42), tmp / "quellorn.db.corrupt-42");
        EXPECT_EQ(tmp.names(), (std::set<std::string>{"quellorn.db.corrupt-42", "quellorn.db.corrupt-42-wal"}));
    }
    {
        TempFolder tmp;
        testing::write_bytes(tmp / "quellorn.db-shm", "shm");
        // No main file: the companion still moves, and no quarantine path is reported.
        EXPECT_EQ(quarantine_database_files(tmp / "quellorn.db", 42), std::nullopt);
        EXPECT_EQ(tmp.names(), (std::set<std::string>{"quellorn.db.corrupt-42-shm"}));
    }
}

// Sizes are compared while the handle is open, because closing the last connection would delete
// the log and prove nothing about the checkpoint.
TEST(DbOpen, ExitCheckpointLeavesAnEmptyWal) {
    TempFolder tmp;
    Recorder recorder;
    auto db = db_open_and_migrate(tmp / "quellorn.db", quiet_settings(recorder));
    ASSERT_TRUE(db);
    for (int i = 0; i < 50; ++i)
        testing::exec_ok(**db, "INSERT INTO app_kv (key, value) VALUES ('k" + std::to_string(i) + "', 'v')");
    // Shows that the inserts really left data in the log. Without this, a size of 0 afterwards
    // could also mean that it had been empty all along.
    ASSERT_GT(std::filesystem::file_size(tmp / "quellorn.db-wal"), 0u);

    db_checkpoint_on_exit(**db, recorder.sink());
    EXPECT_EQ(std::filesystem::file_size(tmp / "quellorn.db-wal"), 0u);
    EXPECT_TRUE(recorder.events.empty());
    // The handle stays usable and the rows are in the main file.
    EXPECT_EQ(testing::scalar_int(**db, "SELECT count(*) FROM app_kv"), 50);
}

// The checkpoint call returns nothing to its caller, so a blocked one shows up as a single warning
// and does not stop the exit.
TEST(DbOpen, ExitCheckpointBlockedByAReaderIsOnlyReported) {
    TempFolder tmp;
    Recorder recorder;
    auto settings = quiet_settings(recorder);
    settings.busy_timeout = std::chrono::milliseconds(100);  // the checkpoint waits this long for readers
    auto db = db_open_and_migrate(tmp / "quellorn.db", settings);
    ASSERT_TRUE(db);
    testing::exec_ok(**db, "INSERT INTO app_kv (key, value) VALUES ('a', 'b')");
    // A second connection in the middle of a read keeps the log from being truncated.
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open((tmp / "quellorn.db").c_str(), &reader), SQLITE_OK);
    sqlite3_busy_timeout(reader, 0);
    // BEGIN alone takes no snapshot in SQLite; the SELECT does. The transaction stays open
    // afterwards and pins the log at this point.
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM app_kv;", nullptr, nullptr, nullptr), SQLITE_OK);
    // Adds a change newer than the reader's snapshot. The checkpoint cannot finish with the log
    // while the reader still depends on the older state.
    testing::exec_ok(**db, "INSERT INTO app_kv (key, value) VALUES ('c', 'd')");

    db_checkpoint_on_exit(**db, recorder.sink());
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].level, DiagnosticLevel::Warn);
    EXPECT_EQ(recorder.events[0].message, "wal checkpoint on exit failed");
    sqlite3_exec(reader, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(reader);
}

}  // namespace
}  // namespace quellorn::db

// The start-up helpers the setup step calls.
#include "db/startup.hpp"

namespace quellorn::db {
namespace {

// Fixes the exact wording of two start-up failures, so a changed message breaks this test on
// purpose.
TEST(StartUpHelpers, FailuresCarryTheTextsStartUpShows) {
    testing::TempFolder tmp;
    testing::write_bytes(tmp / "file", "x");
    // The argument is the data folder, not the database file. Passing a regular file makes the
    // folder step fail, and joined() puts the context text in front of the error's display form.
    auto db = open_database_at_start_up(tmp / "file");
    ASSERT_FALSE(db);
    EXPECT_EQ(db.error().joined(), "open local sqlite database (after recovery attempt): io error: Not a directory");

    // Well-formed JSON with an empty list, so loading gets as far as the minimum count: 0 found
    // against at least 4 required.
    testing::write_bytes(tmp / "room-presets.json", R"({"schema_version":1,"presets":[]})");
    auto presets = load_room_presets_at_start_up(tmp / "room-presets.json");
    ASSERT_FALSE(presets);
    EXPECT_EQ(room_presets_failure_dialog_text(presets.error()),
              "Quellorn cannot start because the bundled Room preset registry failed to load.\n\n"
              "room-presets.json must declare at least 4 built-in presets (found 0)");
}

// Goes through the start-up entry point and checks the notice meant for the page: original path,
// new path and error text.
TEST(StartUpHelpers, ADamagedDatabaseIsSetAsideWithOneNoticeForThePage) {
    testing::TempFolder tmp;
    const std::string garbage(8192, 'q');
    std::filesystem::create_directories(tmp / "data");
    testing::write_bytes(tmp / "data/quellorn.db", garbage);
    // Runs without a diagnostic sink and without the fixed clock. The new file name is therefore
    // not predictable, and the test reads the path from the notice.
    auto started = open_database_at_start_up(tmp / "data", OpenSettings{.diagnostics = nullptr});
    ASSERT_TRUE(started) << started.error().joined();
    auto notice = started->notice->take();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->database_path, (tmp / "data/quellorn.db").string());
    ASSERT_TRUE(notice->set_aside_path);
    EXPECT_EQ(testing::read_bytes(*notice->set_aside_path), garbage);
    EXPECT_EQ(notice->error, "sqlite error: file is not a database");
    // Taking the notice empties it, so a second take yields nothing and the same damage is not
    // announced twice.
    EXPECT_FALSE(started->notice->take());
}

}  // namespace
}  // namespace quellorn::db
