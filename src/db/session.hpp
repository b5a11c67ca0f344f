// What an operation holds while it owns the database lock: its statements,
// bound only through numbered parameters, and its transactions.
#pragma once

#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "db/db_error.hpp"
#include "db/sqlite/connection.hpp"
#include "db/sqlite/statement.hpp"
#include "db/sqlite/statement_cache.hpp"

namespace quellorn::db {

class Session {
public:
    Session(sqlite::Connection& connection, sqlite::StatementCache& cache) : connection_(connection), cache_(cache) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    [[nodiscard]] DbResult<sqlite::Statement> prepare(std::string_view sql) { return cache_.acquire(sql); }

    // Runs a write; answers the number of rows it changed.
    template <class... Args>
    [[nodiscard]] DbResult<int> execute(std::string_view sql, const Args&... args) {
        auto statement = prepare(sql);
        if (!statement) return std::unexpected(std::move(statement.error()));
        if (auto bound = statement->bind_all(args...); !bound) return std::unexpected(std::move(bound.error()));
        return statement->run();
    }

    // One row read through `read` (a callable taking sqlite::Row&), or none.
    template <class Read, class... Args>
    auto query_optional(std::string_view sql, Read&& read, const Args&... args)
        -> DbResult<std::optional<std::invoke_result_t<Read&, sqlite::Row&>>> {
        using T = std::invoke_result_t<Read&, sqlite::Row&>;
        auto statement = prepare(sql);
        if (!statement) return std::unexpected(std::move(statement.error()));
        if (auto bound = statement->bind_all(args...); !bound) return std::unexpected(std::move(bound.error()));
        auto has_row = statement->step();
        if (!has_row) return std::unexpected(std::move(has_row.error()));
        if (!*has_row) return std::optional<T>();
        auto row = statement->row();
        T value = read(row);
        if (row.failed()) return std::unexpected(row.error());
        return std::optional<T>(std::move(value));
    }

    // One row that must exist: none is NotFound "row".
    template <class Read, class... Args>
    auto query_one(std::string_view sql, Read&& read, const Args&... args)
        -> DbResult<std::invoke_result_t<Read&, sqlite::Row&>> {
        auto found = query_optional(sql, std::forward<Read>(read), args...);
        if (!found) return std::unexpected(std::move(found.error()));
        if (!*found) return std::unexpected(DbError::missing_row());
        return std::move(**found);
    }

    // Every row in the statement's order; the first row that fails to read fails the whole read.
    template <class Read, class... Args>
    auto query_list(std::string_view sql, Read&& read, const Args&... args)
        -> DbResult<std::vector<std::invoke_result_t<Read&, sqlite::Row&>>> {
        using T = std::invoke_result_t<Read&, sqlite::Row&>;
        auto statement = prepare(sql);
        if (!statement) return std::unexpected(std::move(statement.error()));
        if (auto bound = statement->bind_all(args...); !bound) return std::unexpected(std::move(bound.error()));
        std::vector<T> rows;
        for (;;) {
            auto has_row = statement->step();
            if (!has_row) return std::unexpected(std::move(has_row.error()));
            if (!*has_row) break;
            auto row = statement->row();
            T value = read(row);
            if (row.failed()) return std::unexpected(row.error());
            rows.push_back(std::move(value));
        }
        return rows;
    }

    // Runs `body` (answering a DbResult) between "BEGIN DEFERRED" and "COMMIT".
    // A failure of the body or of the commit rolls everything back.
    template <class Body>
    auto transaction(Body&& body) -> std::invoke_result_t<Body&> {
        if (auto begun = execute("BEGIN DEFERRED"); !begun) return std::unexpected(std::move(begun.error()));
        auto outcome = body();
        if (!outcome) {
            rollback();
            return outcome;
        }
        if (auto committed = execute("COMMIT"); !committed) {
            rollback();
            return std::unexpected(std::move(committed.error()));
        }
        return outcome;
    }

    // Runs SQL text of one or more statements without caching (migrations, pragmas).
    [[nodiscard]] DbResult<void> exec(std::string_view sql) { return connection_.exec(sql); }

    sqlite::Connection& connection() { return connection_; }

private:
    void rollback() {
        // Only when a transaction is still open: a failed COMMIT may have ended it.
        if (!connection_.in_transaction()) return;
        (void)execute("ROLLBACK");
    }

    sqlite::Connection& connection_;
    sqlite::StatementCache& cache_;
};

}  // namespace quellorn::db
