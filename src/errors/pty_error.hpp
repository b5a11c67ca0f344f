// Failures of the terminal commands; the payload is tagged `kind` and its
// `message` is always the error's display text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "json/value.hpp"

namespace quellorn::errors {

class [[nodiscard]] PtyError {
public:
    enum class Kind {
        NotFound,       // "pty not found: {text}"
        LimitExceeded,  // "limit exceeded: max {limit}"
        SpawnFailed,    // "spawn failed: {text}"
        Io,             // "io error: {text}"
        ConptyUnavailable,
        CwdOutsideHiveRoot,
    };

    static PtyError not_found(std::string id) { return PtyError(Kind::NotFound, std::move(id)); }
    static PtyError limit_exceeded(std::uint64_t limit) { return PtyError(Kind::LimitExceeded, limit); }
    static PtyError spawn_failed(std::string text) { return PtyError(Kind::SpawnFailed, std::move(text)); }
    static PtyError io(std::string text) { return PtyError(Kind::Io, std::move(text)); }
    static PtyError conpty_unavailable() { return PtyError(Kind::ConptyUnavailable); }
    static PtyError cwd_outside_hive_root() { return PtyError(Kind::CwdOutsideHiveRoot); }

    Kind kind() const { return kind_; }
    std::string_view kind_name() const;
    // The text of not_found, spawn_failed and io; empty for the others.
    const std::string& text() const;
    // The limit of limit_exceeded; 0 for the others.
    std::uint64_t limit() const;
    // The text shown to a person.
    std::string display() const;

    json::Value to_json_value() const;
    friend bool operator==(const PtyError&, const PtyError&) = default;

private:
    using Data = std::variant<std::monostate, std::string, std::uint64_t>;
    explicit PtyError(Kind kind, Data data = {}) : kind_(kind), data_(std::move(data)) {}

    Kind kind_;
    Data data_;
};

}  // namespace quellorn::errors
