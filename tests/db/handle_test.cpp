// The handle's operation pattern: numbered parameters only, transactions that
// roll back, a statement cache that never leaks state between calls, one lock.
#include <gtest/gtest.h>

#include <thread>

#include "db/open.hpp"
#include "db_test_support.hpp"
#include "temp_folder.hpp"

namespace quellorn::db {
namespace {

// Exercises the database handle on a newly migrated file in a temporary folder, which this helper
// opens for each test. Work runs in callbacks under with_lock, which lends them a Session for
// statements and transactions. The tests check what that session leaves behind for the next call:
// bindings, open reads, open transactions. The last test needs no database and fixes how errors
// are written as text and JSON.
std::shared_ptr<Db> fresh(const testing::TempFolder& tmp) {
    OpenSettings settings;
    settings.diagnostics = nullptr;
    auto db = db_open_and_migrate(tmp / "quellorn.db", settings);
    EXPECT_TRUE(db);
    return *db;
}

TEST(DbHandle, BindCountMustMatchTheStatement) {
    testing::TempFolder tmp;
    auto db = fresh(tmp);
    // SQLite itself would treat the unbound ?2 as NULL and run the statement, so the count has to
    // be compared before execution. Here one value is given for two parameters.
    auto too_few = db->with_lock([](Session& s) { return s.execute("INSERT INTO app_kv (key, value) VALUES (?1, ?2)", "k"); });
    ASSERT_FALSE(too_few);
    EXPECT_EQ(too_few.error().kind, DbErrorKind::Sqlite);
    auto too_many = db->with_lock(
        [](Session& s) { return s.execute("INSERT INTO app_kv (key, value) VALUES (?1, ?2)", "k", "v", "w"); });
    ASSERT_FALSE(too_many);
    // The same cached statement works afterwards with the right count.
    auto right = db->with_lock([](Session& s) { return s.execute("INSERT INTO app_kv (key, value) VALUES (?1, ?2)", "k", "v"); });
    ASSERT_TRUE(right);
    // The result of execute is the number of changed rows. The key 'k' is still free because both
    // earlier calls wrote nothing.
    EXPECT_EQ(*right, 1);
}

TEST(DbHandle, FailedTransactionRollsBackAndLeavesNoTransactionOpen) {
    testing::TempFolder tmp;
    auto db = fresh(tmp);
    auto outcome = db->with_lock([](Session& s) {
        return s.transaction([&]() -> DbResult<int> {
            auto first = s.execute("INSERT INTO app_kv (key, value) VALUES (?1, ?2)", "a", "1");
            if (!first) return first;
            // An empty optional is bound as NULL, which the value column refuses. The first insert
            // has succeeded by then, so the count of 0 below comes from the rollback.
            return s.execute("INSERT INTO app_kv (key, value) VALUES (?1, ?2)", "b", std::optional<std::string>());
        });
    });
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message, "NOT NULL constraint failed: app_kv.value");
    EXPECT_EQ(testing::scalar_int(*db, "SELECT count(*) FROM app_kv"), 0);
    EXPECT_FALSE(db->with_lock([](Session& s) { return s.connection().in_transaction(); }));
}

TEST(DbHandle, CachedStatementsCarryNoBindingsOrOpenReadsIntoTheNextCall) {
    testing::TempFolder tmp;
    auto db = fresh(tmp);
    testing::exec_ok(*db, "INSERT INTO app_kv (key, value) VALUES ('a', '1'), ('b', '2')");
    const char* sql = "SELECT value FROM app_kv WHERE key = ?1";
    // Each call uses the same statement text with another key. A leftover binding or row would
    // make "b" or "c" return the value of an earlier key.
    auto read = [&](const std::string& key) {
        return db->with_lock([&](Session& s) {
            return s.query_optional(sql, [](sqlite::Row& r) { return r.text(0); }, key);
        });
    };
    EXPECT_EQ(*read("a"), std::optional<std::string>("1"));
    EXPECT_EQ(*read("b"), std::optional<std::string>("2"));
    EXPECT_EQ(*read("c"), std::nullopt);
    // A statement left mid-read was reset: a write from a second connection is not blocked by it.
    testing::exec_ok(*db, "PRAGMA wal_checkpoint(TRUNCATE)");
    EXPECT_EQ(std::filesystem::file_size(tmp / "quellorn.db-wal"), 0u);
}

TEST(DbHandle, NestedUseOfOneStatementTextGetsItsOwnStatement) {
    testing::TempFolder tmp;
    auto db = fresh(tmp);
    testing::exec_ok(*db, "INSERT INTO app_kv (key, value) VALUES ('a', 'b'), ('b', 'c')");
    auto chained = db->with_lock([](Session& s) -> DbResult<std::string> {
        const char* sql = "SELECT value FROM app_kv WHERE key = ?1";
        // The outer statement stays on its row while the same text is run again. If both shared
        // one statement, the inner bind and reset would disturb the outer read. The lookup goes
        // from 'a' to 'b', then from 'b' to 'c', giving "bc".
        auto outer = s.prepare(sql);
        if (!outer) return std::unexpected(outer.error());
        (void)outer->bind_all("a");
        (void)outer->step();
        auto first = outer->row().text(0);
        auto inner = s.query_one(sql, [](sqlite::Row& r) { return r.text(0); }, first);
        if (!inner) return std::unexpected(inner.error());
        return first + *inner;
    });
    ASSERT_TRUE(chained) << chained.error().display();
    EXPECT_EQ(*chained, "bc");
}

TEST(DbHandle, ColumnOfTheWrongTypeFailsTheRead) {
    testing::TempFolder tmp;
    auto db = fresh(tmp);
    testing::exec_ok(*db, "INSERT INTO app_kv (key, value) VALUES ('a', 'text')");
    auto read = db->with_lock([](Session& s) {
        // SQLite's own conversion would turn 'text' into 0 without an error. The row reader checks
        // the stored type instead, and the error raised in the callback fails the whole query.
        return s.query_list("SELECT value FROM app_kv", [](sqlite::Row& r) { return r.int64(0); });
    });
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message, "invalid column type Text at index: 0, name: value");
    // No row is an error for query_one, whereas query_optional returns an empty value for the same
    // situation.
    auto missing = db->with_lock([](Session& s) {
        return s.query_one("SELECT value FROM app_kv WHERE key = 'zz'", [](sqlite::Row& r) { return r.text(0); });
    });
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), DbError::not_found("row"));
}

TEST(DbHandle, ThreadsShareTheHandleWithoutLockErrors) {
    testing::TempFolder tmp;
    auto db = fresh(tmp);
    // Each thread cycles through 20 keys of its own, such as t3-0 to t3-19, overwriting each one
    // 15 times. The final count is therefore 8 * 20 = 160 rows and not 2400.
    constexpr int kThreads = 8, kOps = 300;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kOps; ++i) {
                const std::string key = "t" + std::to_string(t) + "-" + std::to_string(i % 20);
                auto wrote = db->with_lock([&](Session& s) {
                    return s.execute("INSERT INTO app_kv (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE "
                                     "SET value = excluded.value",
                                     key, std::to_string(i));
                });
                // Write and read take the lock separately, so other threads may run between them.
                // The row is still there, since no thread touches another's keys.
                auto read = db->with_lock([&](Session& s) {
                    return s.query_optional("SELECT value FROM app_kv WHERE key = ?1",
                                            [](sqlite::Row& r) { return r.text(0); }, key);
                });
                // Counts into an atomic and leaves the judging to the main thread. A read that
                // succeeds but finds no row is a failure too.
                if (!wrote || !read || !*read) ++failures;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(testing::scalar_int(*db, "SELECT count(*) FROM app_kv"), kThreads * 20);
}

TEST(DbErrorWire, KindAndBareMessage) {
    EXPECT_EQ(DbError::invalid("name cannot be empty").display(), "invalid input: name cannot be empty");
    EXPECT_EQ(DbError::not_found("row").display(), "not found: row");
    EXPECT_EQ(DbError::io("x").display(), "io error: x");
    EXPECT_EQ(DbError::migration("x").display(), "migration error: x");
    EXPECT_EQ(DbError::sqlite("database is locked").display(), "sqlite error: database is locked");
    // The JSON form carries the kind as its own member and the message without the prefix that
    // display() adds. The size check rejects any further member.
    const json::Value wire = DbError::invalid("name cannot be empty").to_json_value();
    ASSERT_TRUE(wire.is_object());
    ASSERT_EQ(wire.as_object().size(), 2u);
    EXPECT_EQ(wire.find("kind")->as_string(), "invalid");
    EXPECT_EQ(wire.find("message")->as_string(), "name cannot be empty");
    EXPECT_EQ(DbError::not_found("row").to_json_value().find("kind")->as_string(), "not_found");
}

}  // namespace
}  // namespace quellorn::db
