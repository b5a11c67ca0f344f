/*
 * Turns a failed hive launch into JSON, with its kind's wire name as the tag and its text as the
 * message.
 */
#include "errors/hive_launch_error.hpp"

#include <array>

#include "errors/error_payload.hpp"

namespace quellorn::errors {

std::string_view HiveLaunchError::kind_name() const {
    // Same order as Kind.
    static constexpr std::array<std::string_view, 3> kNames = {"db", "vrask_memory_init", "invalid"};
    return kNames[static_cast<std::size_t>(kind_)];
}

json::Value HiveLaunchError::to_json_value() const { return make_payload("kind", kind_name(), text_); }

}  // namespace quellorn::errors
