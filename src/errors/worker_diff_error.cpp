/*
 * Names a worker diff failure and builds its payload, leaving the text out for NoHiveRoot.
 */
#include "errors/worker_diff_error.hpp"

#include <array>

#include "errors/error_payload.hpp"

namespace quellorn::errors {

std::string_view WorkerDiffError::kind_name() const {
    // A value added to Kind needs its name at the same position here.
    static constexpr std::array<std::string_view, 4> kNames = {"path_traversal", "no_hive_root", "git", "invalid"};
    return kNames[static_cast<std::size_t>(kind_)];
}

json::Value WorkerDiffError::to_json_value() const {
    if (kind_ == Kind::NoHiveRoot) return make_payload("kind", kind_name());
    return make_payload("kind", kind_name(), text_);
}

}  // namespace quellorn::errors
