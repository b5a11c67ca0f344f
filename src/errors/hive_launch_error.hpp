// Failures of hive_launch; the payload is tagged `kind`.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "json/value.hpp"

namespace quellorn::errors {

// Each kind carries a text, so the payload has a message member even when that text is empty. Only
// the factories reach the private constructor.
class [[nodiscard]] HiveLaunchError {
public:
    // The values index the table in kind_name(), so add or move an enumerator in both places.
    enum class Kind {
        Db,
        VraskMemoryInit,
        Invalid,
    };

    static HiveLaunchError db(std::string text) { return HiveLaunchError(Kind::Db, std::move(text)); }
    static HiveLaunchError vrask_memory_init(std::string text) {
        return HiveLaunchError(Kind::VraskMemoryInit, std::move(text));
    }
    static HiveLaunchError invalid(std::string text) { return HiveLaunchError(Kind::Invalid, std::move(text)); }

    Kind kind() const { return kind_; }
    std::string_view kind_name() const;
    const std::string& text() const { return text_; }

    json::Value to_json_value() const;
    // Compares kind and text, so the same kind with different wording is unequal.
    friend bool operator==(const HiveLaunchError&, const HiveLaunchError&) = default;

private:
    HiveLaunchError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    std::string text_;
};

}  // namespace quellorn::errors
