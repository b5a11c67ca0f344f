// The schema of the local database as an ordered list of migrations compiled
// into the program. The text of a migration that has shipped is frozen: the
// history keeps a checksum of it, and a changed text refuses to open.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quellorn::db {

struct Migration {
    std::int64_t version;
    std::string_view name;  // the part after "V0001__"
    std::string_view sql;   // one or more statements

    // "V0007__search_state"
    std::string label() const;
};

// The nineteen migrations, in ascending version order.
std::span<const Migration> embedded_migrations();

}  // namespace quellorn::db
