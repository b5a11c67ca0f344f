// Failures of apply_worker_diff; the payload is tagged `kind`.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "json/value.hpp"

namespace quellorn::errors {

class [[nodiscard]] WorkerDiffError {
public:
    enum class Kind {
        PathTraversal,  // message: text
        NoHiveRoot,
        Git,      // message: text
        Invalid,  // message: text
    };

    static WorkerDiffError path_traversal(std::string text) {
        return WorkerDiffError(Kind::PathTraversal, std::move(text));
    }
    static WorkerDiffError no_hive_root() { return WorkerDiffError(Kind::NoHiveRoot, {}); }
    static WorkerDiffError git(std::string text) { return WorkerDiffError(Kind::Git, std::move(text)); }
    static WorkerDiffError invalid(std::string text) { return WorkerDiffError(Kind::Invalid, std::move(text)); }

    Kind kind() const { return kind_; }
    std::string_view kind_name() const;
    // The variant's text; empty for variants without data.
    const std::string& text() const { return text_; }

    json::Value to_json_value() const;
    friend bool operator==(const WorkerDiffError&, const WorkerDiffError&) = default;

private:
    WorkerDiffError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    std::string text_;
};

}  // namespace quellorn::errors
