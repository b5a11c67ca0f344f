// Where the store's operations take "now" from: whole Unix seconds. Tests hand
// in a clock of their own to pin times.
#pragma once

#include <cstdint>
#include <functional>

#include "db/open.hpp"

namespace quellorn::store {

using Clock = std::function<std::int64_t()>;

inline const Clock& system_clock() {
    static const Clock clock = db::system_unix_seconds;
    return clock;
}

}  // namespace quellorn::store
