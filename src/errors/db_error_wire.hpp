// A store failure as the database-backed commands answer it; the payload is
// tagged `kind` and always carries the failure's text (without any display prefix).
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "json/value.hpp"

namespace quellorn::errors {

class [[nodiscard]] DbErrorWire {
public:
    enum class Kind {
        Sqlite,
        Migration,
        NotFound,
        Invalid,
        Io,
    };

    static DbErrorWire sqlite(std::string text) { return DbErrorWire(Kind::Sqlite, std::move(text)); }
    static DbErrorWire migration(std::string text) { return DbErrorWire(Kind::Migration, std::move(text)); }
    static DbErrorWire not_found(std::string text) { return DbErrorWire(Kind::NotFound, std::move(text)); }
    static DbErrorWire invalid(std::string text) { return DbErrorWire(Kind::Invalid, std::move(text)); }
    static DbErrorWire io(std::string text) { return DbErrorWire(Kind::Io, std::move(text)); }

    Kind kind() const { return kind_; }
    std::string_view kind_name() const;
    const std::string& text() const { return text_; }

    json::Value to_json_value() const;
    friend bool operator==(const DbErrorWire&, const DbErrorWire&) = default;

private:
    DbErrorWire(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    std::string text_;
};

}  // namespace quellorn::errors
