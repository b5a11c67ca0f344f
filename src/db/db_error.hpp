// The one error type of all database work, and the two texts it shows: the
// display form (prefix + text) used wherever it travels as plain text, and the
// bare text that the page receives beside its kind.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "errors/db_error_wire.hpp"
#include "json/value.hpp"

namespace quellorn::db {

// In this order; the page sees the names of wire_kind().
enum class DbErrorKind { Sqlite, Migration, NotFound, Invalid, Io };

struct [[nodiscard]] DbError {
    DbErrorKind kind = DbErrorKind::Sqlite;
    std::string message;

    static DbError sqlite(std::string text) { return {DbErrorKind::Sqlite, std::move(text)}; }
    static DbError migration(std::string text) { return {DbErrorKind::Migration, std::move(text)}; }
    static DbError not_found(std::string text) { return {DbErrorKind::NotFound, std::move(text)}; }
    static DbError invalid(std::string text) { return {DbErrorKind::Invalid, std::move(text)}; }
    static DbError io(std::string text) { return {DbErrorKind::Io, std::move(text)}; }

    // A required row that is missing.
    static DbError missing_row() { return not_found("row"); }

    // "sqlite error: database is locked", "invalid input: name cannot be empty", ...
    std::string display() const;

    // "sqlite", "migration", "not_found", "invalid" or "io".
    std::string_view wire_kind() const;

    // The form a command answers with: the kind and the bare text, no prefix.
    errors::DbErrorWire to_wire() const;

    // The command reply of a failed store operation: {"kind": ..., "message": <bare text>}.
    json::Value to_json_value() const { return to_wire().to_json_value(); }

    friend bool operator==(const DbError&, const DbError&) = default;
};

template <class T>
using DbResult = std::expected<T, DbError>;

}  // namespace quellorn::db
