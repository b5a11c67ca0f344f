// Cached node positions of the memory graph view, per hub key.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "db/db.hpp"
#include "db/store/clock.hpp"
#include "db/store/records.hpp"

namespace quellorn::store {

[[nodiscard]]
db::DbResult<std::vector<GraphLayoutPoint>> graph_layout_cache_list(db::Db& db, std::string_view hub_hash);

// Stores a batch in one transaction with one time stamp. Points with a blank id
// or a coordinate that is not finite are skipped; answers how many were written.
[[nodiscard]]
db::DbResult<std::uint64_t> graph_layout_cache_save(db::Db& db, std::string_view hub_hash,
                                                    std::span<const GraphLayoutPoint> points,
                                                    const Clock& now = system_clock());

[[nodiscard]] db::DbResult<void> graph_layout_cache_clear(db::Db& db, std::string_view hub_hash);

}  // namespace quellorn::store
