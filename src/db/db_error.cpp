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
    return "";
}

}  // namespace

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
    return "sqlite";
}

json::Value DbError::to_json_value() const {
    // The value's object keeps its members in key order, which is the wire order
    // (`kind` before `message`).
    json::Object payload;
    payload.emplace("kind", json::Value(wire_kind()));
    payload.emplace("message", json::Value(message));
    return json::Value(std::move(payload));
}

}  // namespace quellorn::db
