/*
 * Builds the JSON payload of a store failure from its kind's wire name and its text.
 */
#include "errors/db_error_wire.hpp"

#include <array>

#include "errors/error_payload.hpp"

namespace quellorn::errors {

std::string_view DbErrorWire::kind_name() const {
    // Indexed by Kind, so both must keep the same order.
    static constexpr std::array<std::string_view, 5> kNames = {"sqlite", "migration", "not_found", "invalid", "io"};
    return kNames[static_cast<std::size_t>(kind_)];
}

json::Value DbErrorWire::to_json_value() const { return make_payload("kind", kind_name(), text_); }

}  // namespace quellorn::errors
