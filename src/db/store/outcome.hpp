// Small adapters between what a statement answers and what an operation answers.
#pragma once

#include "db/db_error.hpp"

namespace quellorn::store {

// A write whose count of changed rows the operation does not use.
[[nodiscard]] inline db::DbResult<void> without_count(db::DbResult<int> outcome) {
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    return {};
}

}  // namespace quellorn::store
