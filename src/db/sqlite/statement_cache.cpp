/*
 * Keeps prepared statements by their SQL text so that repeated operations skip the parsing.
 * acquire() lends an entry out by setting its in-use mark, and the Statement's destructor clears
 * that mark through a pointer into the entry. An entry must therefore stay in place while it is
 * lent.
 */
#include "db/sqlite/statement_cache.hpp"

#include <sqlite3.h>

namespace quellorn::db::sqlite {

namespace {

bool only_blanks_or_semicolons(const char* tail, const char* end) {
    for (const char* p = tail; p < end; ++p) {
        const char c = *p;
        if (c != ' ' && c != '\n' && c != '\t' && c != '\r' && c != ';') return false;
    }
    return true;
}

}  // namespace

// Finalizes lent entries too, so no Statement may outlive the cache.
StatementCache::~StatementCache() {
    for (auto& [sql, entry] : entries_) sqlite3_finalize(entry.stmt);
}

DbResult<sqlite3_stmt*> StatementCache::prepare(std::string_view sql, bool persistent) const {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const unsigned flags = persistent ? SQLITE_PREPARE_PERSISTENT : 0;
    const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), flags, &stmt, &tail);
    if (rc != SQLITE_OK) return std::unexpected(DbError::sqlite(sqlite3_errmsg(db_)));
    // SQLite answers OK with no statement when the text holds only blanks or comments.
    if (stmt == nullptr) return std::unexpected(DbError::sqlite("empty SQL statement"));
    // A tail of ";\n" passes, while "; DELETE FROM t" is refused instead of being silently left
    // unrun.
    if (tail && !only_blanks_or_semicolons(tail, sql.data() + sql.size())) {
        sqlite3_finalize(stmt);
        return std::unexpected(DbError::sqlite("more than one SQL statement in one operation step"));
    }
    return stmt;
}

DbResult<Statement> StatementCache::acquire(std::string_view sql) {
    auto found = entries_.find(sql);
    if (found != entries_.end()) {
        if (!found->second.in_use) {
            found->second.in_use = true;
            return Statement(found->second.stmt, &found->second.in_use);
        }
        // The same SQL is already running, perhaps in an outer loop, and resetting it would lose
        // that position. This user gets a separate statement, finalized after use.
        auto fresh = prepare(sql, false);
        if (!fresh) return std::unexpected(std::move(fresh.error()));
        return Statement(*fresh, nullptr);
    }
    auto prepared = prepare(sql, true);
    if (!prepared) return std::unexpected(std::move(prepared.error()));
    auto [it, inserted] = entries_.emplace(std::string(sql), Entry{*prepared, true});
    return Statement(it->second.stmt, &it->second.in_use);
}

void StatementCache::clear() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // A lent entry stays, since its Statement still points at both the handle and the mark.
        if (it->second.in_use) {
            ++it;
            continue;
        }
        sqlite3_finalize(it->second.stmt);
        it = entries_.erase(it);
    }
}

}  // namespace quellorn::db::sqlite
