// One open SQLite connection, closed when the object goes away.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "db/db_error.hpp"

struct sqlite3;

namespace quellorn::db::sqlite {

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Read-write, created when missing, URI names accepted, without SQLite's own
    // per-connection mutex: the owner serialises every use.
    [[nodiscard]] static DbResult<Connection> open(const std::string& path);

    [[nodiscard]] DbResult<void> set_busy_timeout(std::chrono::milliseconds timeout);

    // Runs one or more statements that answer no rows the caller needs.
    [[nodiscard]] DbResult<void> exec(std::string_view sql);

    // Closing will leave the write-ahead log as it is instead of checkpointing
    // it into the database and removing it. A failed open uses this so that the
    // files of a damaged database are set aside exactly as they were found.
    void leave_log_untouched_on_close();

    // Whether a transaction is open (the connection is not in autocommit mode).
    bool in_transaction() const;

    // The engine's message of the last failed call on this connection.
    std::string last_error() const;

    sqlite3* handle() const { return db_; }
    explicit operator bool() const { return db_ != nullptr; }

private:
    explicit Connection(sqlite3* db) : db_(db) {}
    void close();

    sqlite3* db_ = nullptr;
};

}  // namespace quellorn::db::sqlite
