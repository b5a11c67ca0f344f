/*
 * Keeps graph node coordinates in one table keyed by hub and file id. Each operation first passes
 * the hub through `require_hub`, so a blank one ends in an invalid error before the lock is taken.
 * Saving merges points into what the hub already has: rows for files not in the batch stay until
 * the hub is cleared.
 */
#include "db/store/graph_layout_store.hpp"

#include <cmath>

#include "db/store/outcome.hpp"
#include "db/store/text_rules.hpp"

namespace quellorn::store {

using db::DbError;
using db::DbResult;
using db::Session;
using db::sqlite::Row;

namespace {

DbResult<void> require_hub(std::string_view hub_hash) {
    if (is_blank(hub_hash)) return std::unexpected(DbError::invalid("hub_hash cannot be empty"));
    return {};
}

}  // namespace

DbResult<std::vector<GraphLayoutPoint>> graph_layout_cache_list(db::Db& db, std::string_view hub_hash) {
    if (auto ok = require_hub(hub_hash); !ok) return std::unexpected(std::move(ok.error()));
    return db.with_lock([&](Session& s) {
        return s.query_list("SELECT file_id, x, y FROM graph_layout_cache WHERE hub_hash = ?1",
                            [](Row& r) { return GraphLayoutPoint{r.text(0), r.real(1), r.real(2)}; }, hub_hash);
    });
}

DbResult<std::uint64_t> graph_layout_cache_save(db::Db& db, std::string_view hub_hash,
                                                std::span<const GraphLayoutPoint> points, const Clock& now) {
    if (auto ok = require_hub(hub_hash); !ok) return std::unexpected(std::move(ok.error()));
    // An empty batch succeeds before the clock is read or a transaction opened.
    if (points.empty()) return std::uint64_t{0};
    // A clock set before 1970 gives a negative time, which is stored as 0: -5 becomes 0.
    const std::int64_t stamp = std::max<std::int64_t>(0, now());
    return db.with_lock([&](Session& s) {
        return s.transaction([&]() -> DbResult<std::uint64_t> {
            std::uint64_t written = 0;
            for (const GraphLayoutPoint& p : points) {
                // SQLite would store NaN as NULL and fail the NOT NULL column, losing the whole batch.
                if (is_blank(p.file_id) || !std::isfinite(p.x) || !std::isfinite(p.y)) continue;
                auto upserted = s.execute(
                    "INSERT INTO graph_layout_cache (hub_hash, file_id, x, y, updated_at) VALUES (?1, ?2, ?3, ?4, ?5) "
                    "ON CONFLICT(hub_hash, file_id) DO UPDATE SET x = excluded.x, y = excluded.y, "
                    "updated_at = excluded.updated_at",
                    hub_hash, p.file_id, p.x, p.y, stamp);
                // The error leaves the transaction callback, so points already written in this
                // batch are undone too.
                if (!upserted) return std::unexpected(std::move(upserted.error()));
                // Counts accepted points, not distinct rows: a batch with ids a, b, a answers 3
                // but leaves two rows, with the last a winning.
                ++written;
            }
            return written;
        });
    });
}

DbResult<void> graph_layout_cache_clear(db::Db& db, std::string_view hub_hash) {
    if (auto ok = require_hub(hub_hash); !ok) return ok;
    return without_count(db.with_lock(
        [&](Session& s) { return s.execute("DELETE FROM graph_layout_cache WHERE hub_hash = ?1", hub_hash); }));
}

}  // namespace quellorn::store
