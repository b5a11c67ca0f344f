// Opening the local database: one plain attempt (folder, connection, pragmas,
// migrations), the recovery around it that start-up uses, and the checkpoint
// of the write-ahead log at exit.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "db/db.hpp"
#include "db/db_error.hpp"
#include "db/diagnostics.hpp"
#include "db/migrations/migration.hpp"

namespace quellorn::db {

inline constexpr std::string_view kDiagnosticTarget = "quellorn::db";
// The program's database file in its data folder.
inline constexpr std::string_view kDatabaseFileName = "quellorn.db";

std::int64_t system_unix_seconds();

struct OpenSettings {
    // How long SQLite waits on another process's lock before "database is locked".
    std::chrono::milliseconds busy_timeout{5000};
    // The pause before the one retry of an open that failed on a lock.
    std::chrono::milliseconds retry_pause{400};
    std::span<const Migration> migrations = embedded_migrations();
    DiagnosticSink diagnostics = write_diagnostic_to_stderr;
    std::function<std::int64_t()> now_seconds = system_unix_seconds;
    // Called just before the pause that precedes the retry (tests use it to release a lock).
    std::function<void()> before_retry;
};

// One attempt without recovery: creates the file's folder (new folders private
// to the user), opens the connection, makes the database's files private to the
// user (a failure there is only a WARN event), sets the busy timeout, WAL journal,
// synchronous NORMAL and foreign keys, and runs the migrations.
[[nodiscard]]
DbResult<std::shared_ptr<Db>> db_open_and_migrate(const std::filesystem::path& path, const OpenSettings& settings = {});

// A damaged database that recovery set aside before starting afresh: where it was,
// the name its main file was moved to (none when it could not be moved), and the
// display text of the error that named the damage.
struct SetAsideDatabase {
    std::filesystem::path database;
    std::optional<std::filesystem::path> moved_to;
    std::string error;
};

struct RecoveredDatabase {
    std::shared_ptr<Db> db;
    std::optional<SetAsideDatabase> set_aside;  // present when this open started afresh
};

// Start-up's open. A first failure that names a lock is retried once after a
// pause; a first failure that names corruption sets the damaged files aside
// (never deleting them) and opens a fresh database; any other failure, and a
// lock that outlasts the retry, is answered unchanged with nothing moved.
[[nodiscard]]
DbResult<std::shared_ptr<Db>> db_open_with_recovery(const std::filesystem::path& path,
                                                    const OpenSettings& settings = {});

// The same open, also saying what it set aside, so that the user can be told.
DbResult<RecoveredDatabase> db_open_with_recovery_reported(const std::filesystem::path& path,
                                                          const OpenSettings& settings = {});

// The database of the program: "quellorn.db" in `data_dir`, opened with recovery.
[[nodiscard]]
DbResult<std::shared_ptr<Db>> open_program_database(const std::filesystem::path& data_dir,
                                                    const OpenSettings& settings = {});
DbResult<RecoveredDatabase> open_program_database_reported(const std::filesystem::path& data_dir,
                                                          const OpenSettings& settings = {});

// Copies the write-ahead log into the database and truncates it to zero bytes.
// A failure is only reported as a WARN event.
void db_checkpoint_on_exit(Db& db, const DiagnosticSink& diagnostics = write_diagnostic_to_stderr);

// The two tests on the lower-cased display text of the first error.
bool names_lock_contention(std::string_view lowered_error);
bool names_corruption(std::string_view lowered_error);

// Moves the database file and its "-wal"/"-shm" companions to
// "<name>.corrupt-<secs>[suffix]" in the same folder. Answers the main file's new
// path, or none when it did not exist or could not be moved.
std::optional<std::filesystem::path> quarantine_database_files(const std::filesystem::path& path,
                                                               std::int64_t unix_seconds);

}  // namespace quellorn::db
