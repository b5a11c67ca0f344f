/*
 * Maps an error's kind to its display prefix, its wire name and its wire object, each through a
 * switch that needs a new case when a kind is added.
 */
#include "db/db_error.hpp"

namespace quellorn::db {

namespace {

std::string_view display_prefix(DbErrorKind kind) {
    switch (kind) {
        case DbErrorKind::Sqlite: return "sqlite error: ";
        case DbErrorKind::Migration: return "migration error: ";
        case DbErrorKind::NotFound: return "not found: ";
        case DbErrorKind::Invalid: return "invalid input: ";
        case DbErrorKind::Io: return "io error: ";
    }
    // Reached only by a value outside the enumerators; display() then shows the bare message.
    return "";
}

}  // namespace

// db_open_with_recovery_reported() searches this text for words such as "locked" and "malformed",
// so a prefix must not contain one of them.
std::string DbError::display() const {
    std::string out(display_prefix(kind));
    out += message;
    return out;
}

std::string_view DbError::wire_kind() const {
    switch (kind) {
        case DbErrorKind::Sqlite: return "sqlite";
        case DbErrorKind::Migration: return "migration";
        case DbErrorKind::NotFound: return "not_found";
        case DbErrorKind::Invalid: return "invalid";
        case DbErrorKind::Io: return "io";
    }
    // Like to_wire(), falls back to sqlite for a value outside the enumerators.
    return "sqlite";
}

errors::DbErrorWire DbError::to_wire() const {
    switch (kind) {
        case DbErrorKind::Sqlite: return errors::DbErrorWire::sqlite(message);
        case DbErrorKind::Migration: return errors::DbErrorWire::migration(message);
        case DbErrorKind::NotFound: return errors::DbErrorWire::not_found(message);
        case DbErrorKind::Invalid: return errors::DbErrorWire::invalid(message);
        case DbErrorKind::Io: return errors::DbErrorWire::io(message);
    }
    return errors::DbErrorWire::sqlite(message);
}

}  // namespace quellorn::db
