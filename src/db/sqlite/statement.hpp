// A prepared statement in use by one operation, and the row reader over its
// current row. Values are only ever bound as numbered parameters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "db/db_error.hpp"

struct sqlite3_stmt;

namespace quellorn::db::sqlite {

// Reads the columns of the current row. A column of the wrong type does not
// throw: the reader answers a neutral value and remembers the first failure,
// which the caller turns into the operation's error.
class Row {
public:
    explicit Row(sqlite3_stmt* stmt) : stmt_(stmt) {}

    std::int64_t int64(int column);
    double real(int column);  // an INTEGER column reads as its nearest double
    std::string text(int column);
    std::optional<std::string> opt_text(int column);
    std::optional<std::int64_t> opt_int64(int column);
    bool flag(int column) { return int64(column) != 0; }

    bool failed() const { return error_.has_value(); }
    const DbError& error() const { return *error_; }

private:
    int type_of(int column) const;
    void fail(int column, int actual_type);

    sqlite3_stmt* stmt_;
    std::optional<DbError> error_;
};

class Statement {
public:
    // `cache_slot` is the in-use mark of the cache entry the statement returns to
    // when its user is done; without one the statement is finalized instead.
    Statement(sqlite3_stmt* stmt, bool* cache_slot) : stmt_(stmt), cache_slot_(cache_slot) {}
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int parameter_count() const;

    [[nodiscard]] DbResult<void> bind_int64(int index, std::int64_t value);
    [[nodiscard]] DbResult<void> bind_double(int index, double value);
    [[nodiscard]] DbResult<void> bind_text(int index, std::string_view value);
    [[nodiscard]] DbResult<void> bind_null(int index);

    // Binds ?1..?N to the arguments in order. The statement must have exactly as
    // many parameters as there are arguments.
    template <class... Args>
    [[nodiscard]] DbResult<void> bind_all(const Args&... args) {
        if (parameter_count() != static_cast<int>(sizeof...(Args))) return count_mismatch(sizeof...(Args));
        DbResult<void> outcome;
        if constexpr (sizeof...(Args) > 0) {
            int index = 0;
            (void)((outcome = bind_one(++index, args)) && ...);
        }
        return outcome;
    }

    // Advances to the next row: true when there is one, false when the statement is done.
    [[nodiscard]] DbResult<bool> step();

    // Runs a write to completion; answers the number of rows it changed.
    [[nodiscard]] DbResult<int> run();

    Row row() { return Row(stmt_); }

private:
    [[nodiscard]] DbResult<void> count_mismatch(std::size_t given) const;
    [[nodiscard]] DbResult<void> check(int rc) const;

    template <class T>
    [[nodiscard]] DbResult<void> bind_one(int index, const T& value) {
        if constexpr (std::is_same_v<T, std::nullopt_t> || std::is_same_v<T, std::nullptr_t>) {
            return bind_null(index);
        } else if constexpr (std::is_same_v<T, bool>) {
            return bind_int64(index, value ? 1 : 0);
        } else if constexpr (std::is_integral_v<T>) {
            return bind_int64(index, static_cast<std::int64_t>(value));
        } else if constexpr (std::is_floating_point_v<T>) {
            return bind_double(index, static_cast<double>(value));
        } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
            return bind_text(index, std::string_view(value));
        } else {
            // std::optional<U>: the value, or NULL when empty.
            if (!value) return bind_null(index);
            return bind_one(index, *value);
        }
    }

    sqlite3_stmt* stmt_;
    bool* cache_slot_;
};

}  // namespace quellorn::db::sqlite
