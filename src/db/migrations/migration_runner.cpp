/*
 * Compares the history table with the program's migration list and applies what is newer.
 * run_migrations() creates the table when it is missing, reads it, lets check_history() reject a
 * disagreement, then calls apply() for each newer migration in list order and stops at the first
 * failure. apply() stores the checksum that check_history() recomputes on later runs, so both rely
 * on migration_checksum() staying stable. Versions have to be positive, because 0 stands for an
 * empty history.
 */
#include "db/migrations/migration_runner.hpp"

#include <fmt/format.h>
#include <xxhash.h>

#include <algorithm>
#include <ctime>
#include <map>

#include "db/session.hpp"

namespace quellorn::db {

namespace {

struct AppliedRow {
    std::int64_t version;
    std::string name;
    std::string checksum;
};

std::string utc_text(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return buffer;
}

DbError runner_error(std::string text) { return DbError::migration(std::move(text)); }

DbResult<std::vector<AppliedRow>> read_history(Session& session) {
    auto rows = session.query_list(
        "SELECT version, name, checksum FROM quellorn_schema_history ORDER BY version ASC",
        [](sqlite::Row& row) { return AppliedRow{row.int64(0), row.text(1), row.text(2)}; });
    // The bare message is wrapped rather than display(), so the text gets one prefix, and words
    // such as "locked" survive for the tests in db_open_with_recovery_reported().
    if (!rows) return std::unexpected(runner_error("read migration history: " + rows.error().message));
    return rows;
}

// For applied versions 1, 2 and 4 against a list of 1 to 5, the first loop finds newest = 4 and
// the second reports 3 as never applied; 5 passes because it is still to come.
DbResult<void> check_history(const std::vector<AppliedRow>& applied, std::span<const Migration> list) {
    std::map<std::int64_t, const Migration*> by_version;
    for (const auto& m : list) by_version.emplace(m.version, &m);

    std::int64_t newest = 0;
    for (const auto& row : applied) {
        newest = std::max(newest, row.version);
        auto found = by_version.find(row.version);
        if (found == by_version.end())
            return std::unexpected(runner_error(
                fmt::format("applied migration {} ({}) is not known to this program", row.version, row.name)));
        const Migration& listed = *found->second;
        if (row.name != listed.name)
            return std::unexpected(runner_error(fmt::format("applied migration {} is named '{}' but this program's is '{}'",
                                                            row.version, row.name, listed.name)));
        // Recomputed from the listed text, so an edit to the SQL, even in whitespace, is caught
        // here.
        if (row.checksum != migration_checksum(listed))
            return std::unexpected(
                runner_error(fmt::format("applied migration {} differs from this program's (checksum mismatch)",
                                         listed.label())));
    }
    for (const auto& m : list) {
        if (m.version >= newest) continue;
        const bool was_applied =
            std::any_of(applied.begin(), applied.end(), [&](const AppliedRow& r) { return r.version == m.version; });
        if (!was_applied)
            return std::unexpected(runner_error(fmt::format(
                "migration {} was never applied but the newer version {} is", m.label(), newest)));
    }
    return {};
}

// now_seconds is called once per migration, after its SQL has succeeded, and has to hold a
// function: calling an empty std::function throws.
DbResult<void> apply(Session& session, const Migration& m, const std::function<std::int64_t()>& now_seconds) {
    auto outcome = session.transaction([&]() -> DbResult<void> {
        // Leaving here skips the history row, so the migration still counts as not applied and is
        // tried again on the next run.
        if (auto done = session.exec(m.sql); !done) return std::unexpected(std::move(done.error()));
        auto recorded = session.execute(
            "INSERT INTO quellorn_schema_history (version, name, applied_on, checksum) VALUES (?1, ?2, ?3, ?4)",
            m.version, m.name, utc_text(now_seconds()), migration_checksum(m));
        if (!recorded) return std::unexpected(std::move(recorded.error()));
        return {};
    });
    // The engine's message is kept, so a damaged file still reads as damaged.
    if (!outcome) return std::unexpected(runner_error(fmt::format("{} failed: {}", m.label(), outcome.error().message)));
    return {};
}

}  // namespace

std::string Migration::label() const { return fmt::format("V{:04}__{}", version, name); }

std::string migration_checksum(const Migration& migration) {
    // The line breaks keep version, name and SQL apart. A change to this layout alters the
    // checksums and makes check_history() reject databases that already have a history.
    std::string canonical = fmt::format("{}\n{}\n", migration.version, migration.name);
    canonical += migration.sql;
    const XXH128_hash_t hash = XXH3_128bits(canonical.data(), canonical.size());
    return fmt::format("{:016x}{:016x}", hash.high64, hash.low64);
}

DbResult<void> run_migrations(sqlite::Connection& connection, std::span<const Migration> list,
                              const std::function<std::int64_t()>& now_seconds) {
    // The runner's own cache and session are gone before db_open_and_migrate() moves the
    // connection into its Db, which builds its own pair.
    sqlite::StatementCache cache(connection.handle());
    Session session(connection, cache);

    if (auto created = session.exec("CREATE TABLE IF NOT EXISTS quellorn_schema_history ("
                                    "version INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                                    "applied_on TEXT NOT NULL, checksum TEXT NOT NULL)");
        !created)
        return std::unexpected(runner_error("create migration history: " + created.error().message));

    auto applied = read_history(session);
    if (!applied) return std::unexpected(std::move(applied.error()));
    if (auto agreed = check_history(*applied, list); !agreed) return agreed;

    std::int64_t newest = 0;
    for (const auto& row : *applied) newest = std::max(newest, row.version);
    for (const auto& m : list) {
        if (m.version <= newest) continue;
        if (auto done = apply(session, m, now_seconds); !done) return done;
    }
    return {};
}

}  // namespace quellorn::db
