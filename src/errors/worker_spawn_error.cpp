/*
 * Names a worker spawn failure and builds its payload, which carries the text for every kind.
 */
#include "errors/worker_spawn_error.hpp"

#include <array>

#include "errors/error_payload.hpp"

namespace quellorn::errors {

std::string_view WorkerSpawnError::kind_name() const {
    // Indexed by Kind's value: UnknownCli is 1.
    static constexpr std::array<std::string_view, 3> kNames = {"db", "unknown_cli", "invalid"};
    return kNames[static_cast<std::size_t>(kind_)];
}

json::Value WorkerSpawnError::to_json_value() const { return make_payload("kind", kind_name(), text_); }

}  // namespace quellorn::errors
