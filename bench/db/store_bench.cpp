// Store commands per second through the dispatcher (JSON arguments in, reply
// text out, the serial lane between) against the same statements run as
// bare SQLite calls, all on database files on disk with the program's pragmas.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "runtime/async_runtime.hpp"
#include "app/commands/command_groups.hpp"
#include "app/dispatcher.hpp"
#include "app/serial_lanes.hpp"
#include "db/open.hpp"
#include "db/store/editor_store.hpp"
#include "db/store/recent_store.hpp"
#include "json/reader.hpp"

namespace {

using namespace quellorn;
namespace fs = std::filesystem;

// Times three store operations (key set, key get, recent-file touch) at three depths: through the
// dispatcher with JSON arguments, by direct calls to the store functions, and as prepared
// statements on a plain SQLite connection. Each benchmark function builds its own temporary folder
// and database, so no rows carry over from one to the next. All depths use the same key and path
// patterns, which lets the rows be compared operation by operation. Declaration order matters in
// these functions: the folder comes first, so it is removed after the objects holding the database
// are gone.
class NullApp : public runtime::AppHandle {
public:
    std::expected<void, std::string> emit(std::string_view, std::string) override { return {}; }
    void present_main_window() override {}
    fs::path local_data_dir() const override { return {}; }
    fs::path config_dir() const override { return {}; }
};

// A folder on disk (not a memory file system) that is removed afterwards.
class BenchFolder {
public:
    BenchFolder() {
        // mkdtemp writes the unique name over the six X characters, so it needs a mutable buffer,
        // and the path is taken from that buffer afterwards.
        std::string pattern = (fs::path(QUELLORN_BENCH_DIR) / "store-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~BenchFolder() { fs::remove_all(path); }
    fs::path path;
};

// Ends the process if the database cannot be opened, so callers use the result without a check.
std::shared_ptr<db::Db> open_store(const fs::path& folder) {
    db::OpenSettings settings;
    settings.diagnostics = nullptr;
    auto opened = db::open_program_database(folder, settings);
    if (!opened) std::abort();
    return *opened;
}

// Calls one command and waits for its reply, as the page's bridge would.
class CommandCaller {
public:
    // Members are built in declaration order, not in the order written here: the registry, lanes
    // and runtime come before the dispatcher that takes them. The database is registered before
    // the lanes start, so it is in place for the first command.
    explicit CommandCaller(std::shared_ptr<db::Db> db)
        : runtime_(2, 2), dispatcher_(app::commands::store_commands(), states_, lanes_, runtime_) {
        states_.manage(std::move(db));
        lanes_.start();
    }
    ~CommandCaller() {
        lanes_.stop();
        runtime_.shutdown();
    }

    // Turns the asynchronous reply into a blocking call. The callback writes to ok and done on
    // this stack frame, so the function must not return before the reply has run; a command that
    // never replied would block here for good. The mutex and condition variable are shared between
    // calls, and the benchmarks issue one call at a time.
    bool call(std::string name, const std::string& args) {
        bool ok = false;
        bool done = false;
        runtime::ReplyChannel reply([&](runtime::Reply r) {
            std::lock_guard lock(mutex_);
            ok = r.ok;
            done = true;
            answered_.notify_one();
        });
        dispatcher_.invoke_handler(runtime::CommandCall{std::move(name), json::parse(args).value(), app_, std::move(reply)});
        std::unique_lock lock(mutex_);
        answered_.wait(lock, [&] { return done; });
        return ok;
    }

private:
    app::StateRegistry states_;
    app::SerialLanes lanes_;
    runtime::AsyncRuntime runtime_;
    app::Dispatcher dispatcher_;
    std::shared_ptr<NullApp> app_ = std::make_shared<NullApp>();
    std::mutex mutex_;
    std::condition_variable answered_;
};

// Cycles through 64 keys: 0 gives "key-0", 63 gives "key-63" and 64 gives "key-0" again. A set
// benchmark therefore inserts during its first 64 operations and overwrites existing rows from
// then on.
std::string key_of(std::int64_t i) { return "key-" + std::to_string(i % 64); }

void BM_Dispatcher_AppKvSet(benchmark::State& state) {
    BenchFolder folder;
    CommandCaller caller(open_store(folder.path));
    std::int64_t i = 0;
    for (auto _ : state) {
        // For i = 65 the pieces join to {"key":"key-1","value":"value-65"}. Nothing is escaped,
        // which holds because keys and values consist of letters, digits and hyphens.
        if (!caller.call("app_kv_set", R"({"key":")" + key_of(i) + R"(","value":"value-)" + std::to_string(i) + R"("})"))
            state.SkipWithError("app_kv_set failed");
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Dispatcher_AppKvGet(benchmark::State& state) {
    BenchFolder folder;
    auto db = open_store(folder.path);
    // Fills in every key that key_of can produce, so the timed reads look for rows that exist.
    for (int k = 0; k < 64; ++k) (void)store::app_kv_set(*db, key_of(k), "value");
    CommandCaller caller(db);
    std::int64_t i = 0;
    for (auto _ : state) {
        if (!caller.call("app_kv_get", R"({"key":")" + key_of(i++) + R"("})")) state.SkipWithError("app_kv_get failed");
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Dispatcher_RecentFilesTouch(benchmark::State& state) {
    BenchFolder folder;
    CommandCaller caller(open_store(folder.path));
    std::int64_t i = 0;
    for (auto _ : state) {
        // 80 files over one hive: the list is full and every touch trims.
        if (!caller.call("recent_files_touch", R"({"hiveId":"hive","filePath":"src/file-)" + std::to_string(i % 80) +
                                                   R"(.ts","openedAt":)" + std::to_string(1700000000000 + i) + "}"))
            state.SkipWithError("recent_files_touch failed");
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

// The store operations called directly: the handle's lock and cached statements, no dispatcher.
void BM_Store_AppKvSet(benchmark::State& state) {
    BenchFolder folder;
    auto db = open_store(folder.path);
    std::int64_t i = 0;
    for (auto _ : state) {
        if (!store::app_kv_set(*db, key_of(i), "value-" + std::to_string(i))) state.SkipWithError("failed");
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Store_AppKvGet(benchmark::State& state) {
    BenchFolder folder;
    auto db = open_store(folder.path);
    for (int k = 0; k < 64; ++k) (void)store::app_kv_set(*db, key_of(k), "value");
    std::int64_t i = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        auto value = store::app_kv_get(*db, key_of(i++));
        if (!value) state.SkipWithError("failed");
        // Two layers are tested: the call succeeded, and the key had a value. Counting the hits
        // gives the result a use, so the read cannot be optimised away.
        found += value && *value ? 1 : 0;
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations());
}

void BM_Store_RecentFilesTouch(benchmark::State& state) {
    BenchFolder folder;
    auto db = open_store(folder.path);
    std::int64_t i = 0;
    for (auto _ : state) {
        if (!store::recent_files_touch(*db, "hive", "src/file-" + std::to_string(i % 80) + ".ts", 1700000000000 + i))
            state.SkipWithError("failed");
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

// Bare SQLite: one connection with the same pragmas, statements prepared once,
// bound, stepped and reset per operation.
class BareSqlite {
public:
    explicit BareSqlite(const fs::path& file) {
        // NOMUTEX drops SQLite's own lock on the connection, so it must not be used by two threads
        // at once; each benchmark keeps it on its own thread.
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(db_,
                     "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA foreign_keys = ON;"
                     "CREATE TABLE IF NOT EXISTS app_kv (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                     "CREATE TABLE IF NOT EXISTS recent_files (hive_id TEXT NOT NULL, file_path TEXT NOT NULL, "
                     "opened_at INTEGER NOT NULL, PRIMARY KEY (hive_id, file_path));"
                     "CREATE INDEX IF NOT EXISTS idx_recent_files_opened ON recent_files (hive_id, opened_at DESC);",
                     nullptr, nullptr, nullptr);
    }
    ~BareSqlite() { sqlite3_close_v2(db_); }

    // The caller owns the statement and must finalize it. The tables have to exist at this point,
    // because SQLite resolves their names while preparing.
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
        return stmt;
    }

    sqlite3* db_ = nullptr;
};

// Steps past any rows until the statement ends, and reports success only for SQLITE_DONE. The
// result code is kept before the reset, which is needed on success and failure alike: SQLite
// refuses new bindings on a statement that has been stepped and not reset.
bool run_and_reset(sqlite3_stmt* stmt) {
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE;
}

void BM_BareSqlite_AppKvSet(benchmark::State& state) {
    BenchFolder folder;
    BareSqlite bare(folder.path / "bare.db");
    sqlite3_stmt* set = bare.prepare(
        "INSERT INTO app_kv (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    std::int64_t i = 0;
    for (auto _ : state) {
        const std::string key = key_of(i), value = "value-" + std::to_string(i);
        // SQLITE_TRANSIENT makes SQLite copy the text. The strings die at the end of each pass
        // while the binding outlives the reset, so a borrowed pointer would be left dangling.
        sqlite3_bind_text(set, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(set, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        if (!run_and_reset(set)) state.SkipWithError("failed");
        ++i;
    }
    sqlite3_finalize(set);
    state.SetItemsProcessed(state.iterations());
}

void BM_BareSqlite_AppKvGet(benchmark::State& state) {
    BenchFolder folder;
    BareSqlite bare(folder.path / "bare.db");
    // The recursion starts at 0 and adds rows while i is below 63, giving key-0 to key-63, the
    // same 64 keys that key_of produces.
    sqlite3_exec(bare.db_, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 63) "
                           "INSERT INTO app_kv SELECT 'key-' || i, 'value' FROM n", nullptr, nullptr, nullptr);
    sqlite3_stmt* get = bare.prepare("SELECT value FROM app_kv WHERE key = ?1");
    std::int64_t i = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string key = key_of(i++);
        sqlite3_bind_text(get, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        // The key is the primary key, so one step yields the only possible row. Its size must be
        // read before the reset, which ends access to the row.
        if (sqlite3_step(get) == SQLITE_ROW) bytes += static_cast<std::size_t>(sqlite3_column_bytes(get, 0));
        sqlite3_reset(get);
    }
    benchmark::DoNotOptimize(bytes);
    sqlite3_finalize(get);
    state.SetItemsProcessed(state.iterations());
}

void BM_BareSqlite_RecentFilesTouch(benchmark::State& state) {
    BenchFolder folder;
    BareSqlite bare(folder.path / "bare.db");
    sqlite3_stmt* upsert = bare.prepare(
        "INSERT INTO recent_files (hive_id, file_path, opened_at) VALUES (?1, ?2, ?3) "
        "ON CONFLICT(hive_id, file_path) DO UPDATE SET opened_at = excluded.opened_at");
    sqlite3_stmt* trim = bare.prepare(
        "DELETE FROM recent_files WHERE hive_id = ?1 AND file_path NOT IN ( SELECT file_path FROM recent_files "
        "WHERE hive_id = ?1 ORDER BY opened_at DESC LIMIT ?2 )");
    std::int64_t i = 0;
    for (auto _ : state) {
        const std::string path = "src/file-" + std::to_string(i % 80) + ".ts";
        sqlite3_bind_text(upsert, 1, "hive", 4, SQLITE_STATIC);
        sqlite3_bind_text(upsert, 2, path.data(), static_cast<int>(path.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(upsert, 3, 1700000000000 + i);
        sqlite3_bind_text(trim, 1, "hive", 4, SQLITE_STATIC);
        // Keeps the 50 newest of 80 rotating paths. At i = 50 the table holds 51 rows and file-0,
        // the oldest, is deleted; when file-0 returns at i = 80 it is inserted afresh and pushes
        // out another row. Growing opened_at values leave no ties in the ordering.
        sqlite3_bind_int64(trim, 2, 50);
        // The upsert goes first so that the trim counts the row just touched. No transaction is
        // opened around them, so each statement commits by itself.
        if (!run_and_reset(upsert) || !run_and_reset(trim)) state.SkipWithError("failed");
        ++i;
    }
    sqlite3_finalize(upsert);
    sqlite3_finalize(trim);
    state.SetItemsProcessed(state.iterations());
}

// Wall time counts the waiting for replies and for the disk, which the CPU time of the benchmark
// thread would miss.
BENCHMARK(BM_Dispatcher_AppKvSet)->UseRealTime();
BENCHMARK(BM_Dispatcher_AppKvGet)->UseRealTime();
BENCHMARK(BM_Dispatcher_RecentFilesTouch)->UseRealTime();
BENCHMARK(BM_Store_AppKvSet)->UseRealTime();
BENCHMARK(BM_Store_AppKvGet)->UseRealTime();
BENCHMARK(BM_Store_RecentFilesTouch)->UseRealTime();
BENCHMARK(BM_BareSqlite_AppKvSet)->UseRealTime();
BENCHMARK(BM_BareSqlite_AppKvGet)->UseRealTime();
BENCHMARK(BM_BareSqlite_RecentFilesTouch)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
