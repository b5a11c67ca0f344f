// The program's one database handle: a single SQLite connection that every
// operation uses only while it holds the handle's lock. The lock is not
// re-entrant, so an operation never calls another operation while it holds it.
#pragma once

#include <mutex>
#include <utility>

#include "db/session.hpp"
#include "db/sqlite/connection.hpp"
#include "db/sqlite/statement_cache.hpp"

namespace quellorn::db {

class Db {
public:
    explicit Db(sqlite::Connection connection)
        : connection_(std::move(connection)), cache_(connection_.handle()), session_(connection_, cache_) {}
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Runs `operation(Session&)` with the lock held and answers what it answers.
    // The lock is released on every path, exceptions included.
    template <class Operation>
    decltype(auto) with_lock(Operation&& operation) {
        std::lock_guard lock(mutex_);
        return std::forward<Operation>(operation)(session_);
    }

private:
    std::mutex mutex_;
    // Declared before the cache: statements are finalized before the connection closes.
    sqlite::Connection connection_;
    sqlite::StatementCache cache_;
    Session session_;
};

}  // namespace quellorn::db
