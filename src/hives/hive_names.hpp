// Whether a proposed hive name is free among the active hives, and a free
// variant ("Apollo (2)") when it is not.
#pragma once

#include <cstdint>
#include <string_view>

#include "db/db.hpp"
#include "hives/hive_records.hpp"

namespace quellorn::hives {

// The number of active hives whose stored name, trimmed of spaces and with its
// ASCII letters lower-cased, equals `key`. Takes the lock for its one query.
[[nodiscard]] db::DbResult<std::int64_t> db_count_active_hives_named(db::Db& db, std::string_view key);

// Whether an active hive bears the name; a blank name is never taken.
[[nodiscard]] db::DbResult<bool> hive_name_taken(db::Db& db, std::string_view name);

// Free: {true, null}. Taken: {false, the first free "<trimmed name> (i)" for
// i = 2..999}, or "<trimmed name> (<uuid>)" unchecked when all of those are taken.
[[nodiscard]] db::DbResult<NameAvailability> hive_name_available(db::Db& db, std::string_view name);

}  // namespace quellorn::hives
