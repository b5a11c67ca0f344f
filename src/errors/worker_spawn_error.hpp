// Failures of worker_spawn; the payload is tagged `kind`.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "json/value.hpp"

namespace quellorn::errors {

// A kind with its text. The constructor is private, so new errors come from the named factories,
// each of which takes a text.
class [[nodiscard]] WorkerSpawnError {
public:
    // The values index the name table in kind_name(), so reordering or inserting here needs the
    // same change there.
    enum class Kind {
        Db,
        UnknownCli,
        Invalid,
    };

    static WorkerSpawnError db(std::string text) { return WorkerSpawnError(Kind::Db, std::move(text)); }
    static WorkerSpawnError unknown_cli(std::string text) {
        return WorkerSpawnError(Kind::UnknownCli, std::move(text));
    }
    static WorkerSpawnError invalid(std::string text) { return WorkerSpawnError(Kind::Invalid, std::move(text)); }

    Kind kind() const { return kind_; }
    std::string_view kind_name() const;
    const std::string& text() const { return text_; }

    json::Value to_json_value() const;
    // Compares text as well as kind: two Db errors with different texts are unequal.
    friend bool operator==(const WorkerSpawnError&, const WorkerSpawnError&) = default;

private:
    WorkerSpawnError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    std::string text_;
};

}  // namespace quellorn::errors
