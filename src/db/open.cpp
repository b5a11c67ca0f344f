/*
 * Opens the SQLite file, brings its schema up to date and hands it over as a Db, replacing a
 * corrupt database with a fresh one. db_open_and_migrate() makes one attempt;
 * db_open_with_recovery_reported() runs it, retries once after lock contention, and on corruption
 * moves the files aside and opens again. That choice rests on words found in the error's text, so
 * rewording a message on its way up can change it. Other errors go back to the caller without the
 * files being moved. db_checkpoint_on_exit() belongs at shutdown and empties the log.
 */
#include "db/open.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "db/migrations/migration_runner.hpp"
#include "db/sqlite/connection.hpp"

namespace quellorn::db {

namespace {

namespace fs = std::filesystem;

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Creates `folder` and its missing ancestors; folders made here are private to the user.
DbResult<void> create_private_folders(const fs::path& folder) {
    // Climbs from the folder to its nearest existing ancestor, then creates from the top down. For
    // /a/b/c with only /a present, missing holds /a/b/c and /a/b, and mkdir takes them in reverse.
    std::vector<fs::path> missing;
    for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
        struct stat info{};
        if (::stat(p.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) return std::unexpected(DbError::io(std::strerror(ENOTDIR)));
            break;
        }
        if (errno != ENOENT) return std::unexpected(DbError::io(std::strerror(errno)));
        missing.push_back(p);
        // The root is its own parent; without this test the climb would not end.
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // EEXIST is accepted because another process may have made the folder since the stat.
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(DbError::io(std::strerror(errno)));
    }
    return {};
}

// WAL mode is stored in the database file, but synchronous and foreign_keys belong to the
// connection and have to be set at each open.
DbResult<void> set_pragmas(sqlite::Connection& connection) {
    for (std::string_view pragma : {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = NORMAL", "PRAGMA foreign_keys = ON"}) {
        if (auto done = connection.exec(pragma); !done) return done;
    }
    return {};
}

// lstat also finds a symbolic link whose target is gone, which rename() can still move.
bool exists_no_follow(const fs::path& p) {
    struct stat info{};
    return ::lstat(p.c_str(), &info) == 0;
}

void emit(const OpenSettings& settings, DiagnosticEvent event) {
    if (settings.diagnostics) settings.diagnostics(event);
}

// The database holds the user's hives, tasks and drafts. SQLite makes a new file
// under the umask and gives its "-wal" and "-shm" files the database's own mode,
// so the database is made private right after the open, before those exist; files
// found open to group or others (from an earlier version, a copy, a wide umask)
// lose those rights. The open goes on when a file cannot be changed.
void keep_database_files_private(const fs::path& path, const OpenSettings& settings) {
    for (std::string_view suffix : {"", "-wal", "-shm"}) {
        const fs::path file = path.string() + std::string(suffix);
        struct stat info{};
        // Skips files that are missing, not regular or already closed to others. For mode 0644, &
        // 077 leaves 044, so chmod follows with 0644 & 07700 = 0600.
        if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & 077) == 0) continue;
        if (::chmod(file.c_str(), info.st_mode & 07700) == 0) continue;
        emit(settings, {DiagnosticLevel::Warn,
                        std::string(kDiagnosticTarget),
                        "database file could not be made private",
                        {{"path", file.string()}, {"error", std::strerror(errno)}}});
    }
}

}  // namespace

std::int64_t system_unix_seconds() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return secs < 0 ? 0 : static_cast<std::int64_t>(secs);
}

// Expects lowered text, since the search is case-sensitive; the same holds for names_corruption().
bool names_lock_contention(std::string_view t) {
    return t.find("locked") != std::string_view::npos || t.find("busy") != std::string_view::npos;
}

bool names_corruption(std::string_view t) {
    for (std::string_view word : {"malformed", "not a database", "disk image", "file is encrypted"})
        if (t.find(word) != std::string_view::npos) return true;
    return false;
}

DbResult<std::shared_ptr<Db>> db_open_and_migrate(const fs::path& path, const OpenSettings& settings) {
    if (const fs::path folder = path.parent_path(); !folder.empty()) {
        if (auto made = create_private_folders(folder); !made) return std::unexpected(std::move(made.error()));
    }
    auto connection = sqlite::Connection::open(path.string());
    if (!connection) return std::unexpected(std::move(connection.error()));
    keep_database_files_private(path, settings);
    // Failures after this point leave through here, so the connection is told to spare the log
    // before it is destroyed on return. quarantine_database_files() can then move the log together
    // with its database.
    auto failed = [&](DbError error) -> DbResult<std::shared_ptr<Db>> {
        connection->leave_log_untouched_on_close();
        return std::unexpected(std::move(error));
    };
    if (auto timed = connection->set_busy_timeout(settings.busy_timeout); !timed) return failed(std::move(timed.error()));
    if (auto set = set_pragmas(*connection); !set) return failed(std::move(set.error()));
    if (auto migrated = run_migrations(*connection, settings.migrations, settings.now_seconds); !migrated)
        return failed(std::move(migrated.error()));
    return std::make_shared<Db>(std::move(*connection));
}

std::optional<fs::path> quarantine_database_files(const fs::path& path, std::int64_t unix_seconds) {
    const fs::path folder = path.parent_path();
    const std::string name = path.filename().string();
    if (name.empty() || folder.empty()) return std::nullopt;
    // A time of 1700000000 adds ".corrupt-1700000000". The log files get the same stem, so the set
    // stays together.
    const std::string quarantined = name + ".corrupt-" + std::to_string(unix_seconds);

    // rename() within one folder is atomic: each file is either under its old
    // name or its new one, never copied in part.
    for (std::string_view suffix : {"-wal", "-shm"}) {
        // The companions go first: a log left beside the old name could be taken for the fresh
        // database's own. A failed rename here is ignored; the database file alone decides the
        // result.
        const fs::path companion = folder / (name + std::string(suffix));
        if (exists_no_follow(companion))
            (void)::rename(companion.c_str(), (folder / (quarantined + std::string(suffix))).c_str());
    }
    // Nothing is returned when the database itself is missing, even if a companion was moved.
    if (!exists_no_follow(path)) return std::nullopt;
    const fs::path target = folder / quarantined;
    if (::rename(path.c_str(), target.c_str()) != 0) return std::nullopt;
    return target;
}

DbResult<std::shared_ptr<Db>> db_open_with_recovery(const fs::path& path, const OpenSettings& settings) {
    auto opened = db_open_with_recovery_reported(path, settings);
    if (!opened) return std::unexpected(std::move(opened.error()));
    return std::move(opened->db);
}

DbResult<RecoveredDatabase> db_open_with_recovery_reported(const fs::path& path, const OpenSettings& settings) {
    auto first = db_open_and_migrate(path, settings);
    if (first) return RecoveredDatabase{std::move(*first), std::nullopt};
    const DbError first_error = std::move(first.error());
    const std::string text = lowered(first_error.display());

    if (names_lock_contention(text)) {
        if (settings.before_retry) settings.before_retry();
        std::this_thread::sleep_for(settings.retry_pause);
        auto second = db_open_and_migrate(path, settings);
        if (second) return RecoveredDatabase{std::move(*second), std::nullopt};
        // The retry's own error is dropped: the first one goes on through the tests below.
    }

    // Lock contention that outlasts the retry ends here too unless the first error also names
    // corruption, so a merely busy database is not set aside.
    if (!names_corruption(text)) {
        emit(settings, {DiagnosticLevel::Error,
                        std::string(kDiagnosticTarget),
                        "local sqlite failed to open and is not corruption; refusing to wipe — propagating",
                        {{"path", path.string()}, {"error", first_error.display()}}});
        return std::unexpected(first_error);
    }

    // Without a clock, or with a negative time, the suffix becomes ".corrupt-0".
    const std::int64_t secs = settings.now_seconds ? std::max<std::int64_t>(0, settings.now_seconds()) : 0;
    const auto moved = quarantine_database_files(path, secs);
    emit(settings, {DiagnosticLevel::Warn,
                    std::string(kDiagnosticTarget),
                    "local sqlite database is corrupt; quarantined corrupt file and recreating fresh",
                    {{"path", path.string()},
                     {"error", first_error.display()},
                     {"quarantined", moved ? std::optional<std::string>(moved->string()) : std::nullopt}}});
    // Tried even when nothing could be moved; a second failure is returned as it is, with no
    // further recovery.
    auto fresh = db_open_and_migrate(path, settings);
    if (!fresh) return std::unexpected(std::move(fresh.error()));
    return RecoveredDatabase{std::move(*fresh), SetAsideDatabase{path, moved, first_error.display()}};
}

DbResult<std::shared_ptr<Db>> open_program_database(const fs::path& data_dir, const OpenSettings& settings) {
    return db_open_with_recovery(data_dir / kDatabaseFileName, settings);
}

DbResult<RecoveredDatabase> open_program_database_reported(const fs::path& data_dir, const OpenSettings& settings) {
    return db_open_with_recovery_reported(data_dir / kDatabaseFileName, settings);
}

// Takes the handle's lock itself, so the caller must not hold it.
void db_checkpoint_on_exit(Db& db, const DiagnosticSink& diagnostics) {
    // The pragma answers (busy, log frames, checkpointed frames); busy means
    // another connection kept the log from being copied and truncated.
    auto outcome = db.with_lock([](Session& session) -> DbResult<void> {
        // TRUNCATE copies the log into the database and cuts it to zero bytes. A blocked
        // checkpoint can still answer with a row, hence the separate test of busy.
        auto busy = session.query_one("PRAGMA wal_checkpoint(TRUNCATE)", [](sqlite::Row& row) { return row.int64(0); });
        if (!busy) return std::unexpected(std::move(busy.error()));
        if (*busy != 0) return std::unexpected(DbError::sqlite("database is busy: the checkpoint could not finish"));
        return {};
    });
    // A failure is reported but not returned: committed data stays in the log, where the next open
    // finds it.
    if (!outcome && diagnostics) {
        diagnostics({DiagnosticLevel::Warn,
                     std::string(kDiagnosticTarget),
                     "wal checkpoint on exit failed",
                     {{"error", outcome.error().message}}});
    }
}

}  // namespace quellorn::db
