// Brings a database to the newest migration of a list. Every migration runs in
// a transaction of its own together with its history row, and nothing is
// applied unless the history agrees with the list first.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "db/db_error.hpp"
#include "db/migrations/migration.hpp"
#include "db/sqlite/connection.hpp"

namespace quellorn::db {

// The runner's own table: version, name, applied_on (UTC, RFC 3339) and a checksum.
inline constexpr std::string_view kMigrationHistoryTable = "quellorn_schema_history";

// The checksum stored with a migration: XXH3-128 of its version, name and SQL, in hex.
std::string migration_checksum(const Migration& migration);

// Applies the migrations of `list` (ascending versions) that are newer than the
// newest applied one. Fails with DbError Migration, without applying anything,
// when an applied migration is not in the list, differs from it, or when a
// listed migration older than the newest applied one was never applied. A
// failing migration is rolled back; those before it stay applied.
[[nodiscard]]
DbResult<void> run_migrations(sqlite::Connection& connection, std::span<const Migration> list,
                              const std::function<std::int64_t()>& now_seconds);

}  // namespace quellorn::db
