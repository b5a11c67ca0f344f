/*
 * Owns one SQLite handle and turns the engine's failures into DbError values carrying SQLite's
 * message. The handle comes from open(), travels by move, and is closed by the destructor or when
 * another connection is assigned over it. It is opened without SQLite's mutex, so callers must
 * serialise their use of it.
 */
#include "db/sqlite/connection.hpp"

#include <sqlite3.h>

#include <utility>

namespace quellorn::db::sqlite {

Connection::~Connection() { close(); }

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

void Connection::close() {
    // close_v2 defers the close until any statement still alive is finalized.
    if (db_) sqlite3_close_v2(std::exchange(db_, nullptr));
}

DbResult<Connection> Connection::open(const std::string& path) {
    // c_str() would end at the first NUL, and SQLite would open a file with a shortened name.
    if (path.find('\0') != std::string::npos) return std::unexpected(DbError::sqlite("path contains a NUL byte"));
    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    // Wrapped before the result is checked, because a failed open usually still yields a handle
    // that must be closed; the early return below leaves that to the destructor.
    Connection connection(raw);
    if (rc != SQLITE_OK) {
        std::string message = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        return std::unexpected(DbError::sqlite(std::move(message)));
    }
    // Extended codes keep "database is locked" and friends as the message while
    // giving the code checks below finer detail.
    sqlite3_extended_result_codes(raw, 1);
    return connection;
}

DbResult<void> Connection::set_busy_timeout(std::chrono::milliseconds timeout) {
    if (sqlite3_busy_timeout(db_, static_cast<int>(timeout.count())) != SQLITE_OK)
        return std::unexpected(DbError::sqlite(last_error()));
    return {};
}

DbResult<void> Connection::exec(std::string_view sql) {
    // sqlite3_exec needs NUL-terminated text, which a string_view does not promise.
    std::string text(sql);
    char* error = nullptr;
    const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error);
    // Statements that ran before the failing one keep their effect unless the caller opened a
    // transaction around them.
    if (rc != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        return std::unexpected(DbError::sqlite(std::move(message)));
    }
    return {};
}

void Connection::leave_log_untouched_on_close() {
    if (db_) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

bool Connection::in_transaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }

std::string Connection::last_error() const { return db_ ? sqlite3_errmsg(db_) : "no connection"; }

}  // namespace quellorn::db::sqlite
