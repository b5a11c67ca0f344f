/*
 * Runs one prepared statement and reads its rows. Parameters are bound first, then step() or run()
 * advances the statement, and a Row reads the columns of the row it stands on. Engine errors come
 * back at once as DbError, whereas a column of the wrong type is remembered in the Row, so the
 * caller must ask failed() after reading. Destroying a Statement either hands it back to its cache
 * entry or finalizes it.
 */
#include "db/sqlite/statement.hpp"

#include <sqlite3.h>

#include <utility>


namespace quellorn::db::sqlite {

namespace {

const char* type_name(int type) {
    switch (type) {
        case SQLITE_INTEGER: return "Integer";
        case SQLITE_FLOAT: return "Real";
        case SQLITE_TEXT: return "Text";
        case SQLITE_BLOB: return "Blob";
        default: return "Null";
    }
}

}  // namespace

int Row::type_of(int column) const { return sqlite3_column_type(stmt_, column); }

// Keeps the first failure, since later ones would hide the column that went wrong first. Reading a
// text column 2 named "size" through int64 records "invalid column type Text at index: 2, name:
// size".
void Row::fail(int column, int actual_type) {
    if (error_) return;
    const char* name = sqlite3_column_name(stmt_, column);
    std::string message = "invalid column type ";
    message += type_name(actual_type);
    message += " at index: " + std::to_string(column) + ", name: " + (name ? name : "?");
    error_ = DbError::sqlite(std::move(message));
}

std::int64_t Row::int64(int column) {
    const int type = type_of(column);
    if (type != SQLITE_INTEGER) {
        fail(column, type);
        return 0;
    }
    return sqlite3_column_int64(stmt_, column);
}

std::optional<std::int64_t> Row::opt_int64(int column) {
    if (type_of(column) == SQLITE_NULL) return std::nullopt;
    // Only NULL counts as absent: a text value here is recorded as a failure and answers 0, not
    // none.
    return int64(column);
}

double Row::real(int column) {
    const int type = type_of(column);
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) {
        fail(column, type);
        return 0.0;
    }
    return sqlite3_column_double(stmt_, column);
}

std::string Row::text(int column) {
    const int type = type_of(column);
    if (type != SQLITE_TEXT) {
        fail(column, type);
        return {};
    }
    // The text is fetched before its size, so that the size counts the bytes of the UTF-8 form
    // just produced. Building the string from that size also keeps any NUL bytes inside the value.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    return bytes ? std::string(bytes, static_cast<std::size_t>(size)) : std::string();
}

std::optional<std::string> Row::opt_text(int column) {
    if (type_of(column) == SQLITE_NULL) return std::nullopt;
    return text(column);
}

// The source is left without a statement, so its destructor returns early and cannot release the
// cache entry while the new owner uses it.
Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), cache_slot_(std::exchange(other.cache_slot_, nullptr)) {}

Statement::~Statement() {
    if (!stmt_) return;
    if (!cache_slot_) {
        sqlite3_finalize(stmt_);
        return;
    }
    // The reset ends any read the statement still holds open; its result repeats
    // the last step's error, which the user has seen already.
    sqlite3_reset(stmt_);
    // A reset keeps the bound values, so they are cleared separately; the next user then starts
    // with every parameter NULL and SQLite can drop its copies of bound text.
    sqlite3_clear_bindings(stmt_);
    *cache_slot_ = false;
}

int Statement::parameter_count() const { return sqlite3_bind_parameter_count(stmt_); }

DbResult<void> Statement::check(int rc) const {
    if (rc == SQLITE_OK) return {};
    // SQLite keeps the message on the connection, where a later call may replace it, so it is
    // copied into the error right away.
    return std::unexpected(DbError::sqlite(sqlite3_errmsg(sqlite3_db_handle(stmt_))));
}

DbResult<void> Statement::count_mismatch(std::size_t given) const {
    return std::unexpected(DbError::sqlite("wrong number of parameters: the statement takes " +
                                           std::to_string(parameter_count()) + ", " + std::to_string(given) +
                                           " were given"));
}

DbResult<void> Statement::bind_int64(int index, std::int64_t value) {
    return check(sqlite3_bind_int64(stmt_, index, value));
}

DbResult<void> Statement::bind_double(int index, double value) {
    return check(sqlite3_bind_double(stmt_, index, value));
}

DbResult<void> Statement::bind_text(int index, std::string_view value) {
    // SQLITE_TRANSIENT: SQLite copies the bytes, so the caller's text may go away.
    return check(sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

DbResult<void> Statement::bind_null(int index) { return check(sqlite3_bind_null(stmt_, index)); }

DbResult<bool> Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return std::unexpected(DbError::sqlite(sqlite3_errmsg(sqlite3_db_handle(stmt_))));
}

// Rows are stepped over and discarded, because a write that returns rows is finished only at
// SQLITE_DONE. The count is that of the connection's latest INSERT, UPDATE or DELETE, so BEGIN or
// COMMIT leaves the previous number standing.
DbResult<int> Statement::run() {
    for (;;) {
        auto more = step();
        if (!more) return std::unexpected(std::move(more.error()));
        if (!*more) break;
    }
    return sqlite3_changes(sqlite3_db_handle(stmt_));
}

}  // namespace quellorn::db::sqlite
