// Prepared statements kept per SQL text for the life of the connection, so that
// the hot store operations do not parse their SQL on every call.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "db/db_error.hpp"
#include "db/sqlite/statement.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace quellorn::db::sqlite {

class StatementCache {
public:
    explicit StatementCache(sqlite3* db) : db_(db) {}
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The cached statement of this SQL text, prepared on first use. A text whose
    // statement is in use already (a nested use inside one operation) gets a fresh
    // statement that is finalized after use.
    [[nodiscard]] DbResult<Statement> acquire(std::string_view sql);

    // Finalizes every statement that is not in use.
    void clear();

    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        sqlite3_stmt* stmt = nullptr;
        bool in_use = false;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    [[nodiscard]] DbResult<sqlite3_stmt*> prepare(std::string_view sql, bool persistent) const;

    sqlite3* db_;
    // Node-based: a Statement keeps a pointer to its entry's in-use mark.
    std::unordered_map<std::string, Entry, Hash, std::equal_to<>> entries_;
};

}  // namespace quellorn::db::sqlite
