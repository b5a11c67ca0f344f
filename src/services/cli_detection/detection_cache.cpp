/*
 * Answers which agent CLIs are installed, from stored rows where it can and by running detection
 * where it cannot. A lookup reads one row under the database lock and passes it on only if its
 * timestamp is close enough to the caller's clock. The two detect functions try that path first
 * unless forced, then detect and write the results back for the next call. Database failures on
 * this path cost only a repeated detection, since the detect functions treat a failed read as a
 * miss and ignore a failed write.
 */
#include "services/cli_detection/detection_cache.hpp"

#include "db/store/outcome.hpp"

namespace quellorn::cli {

namespace {

// The column order is a contract with read_row, which picks the values by position.
constexpr std::string_view kSelect =
    "SELECT cli_id, display_name, status, binary_path, version, source, detected_at FROM cli_detections "
    "WHERE cli_id = ?1";
// The conflict clause keeps one row per cli_id: a second detection overwrites every other column,
// so a version that is now null replaces an old one. The placeholders follow the argument order in
// upsert_cli_detection.
constexpr std::string_view kUpsert =
    "INSERT INTO cli_detections (cli_id, display_name, status, binary_path, version, source, detected_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(cli_id) DO UPDATE SET display_name = excluded.display_name, "
    "status = excluded.status, binary_path = excluded.binary_path, version = excluded.version, "
    "source = excluded.source, detected_at = excluded.detected_at";
constexpr std::string_view kClear = "DELETE FROM cli_detections";

CliDetection read_row(db::sqlite::Row& row) {
    return CliDetection{row.text(0),     row.text(1),     row.text(2), row.opt_text(3),
                        row.opt_text(4), row.opt_text(5), row.int64(6)};
}

}  // namespace

bool is_fresh(std::int64_t detected_at, std::int64_t now_ms, std::int64_t max_age_ms) {
    // In 128 bits: extreme stored values must not overflow the difference.
    __int128 difference = static_cast<__int128>(now_ms) - static_cast<__int128>(detected_at);
    // Distance counts in both directions, and the limit itself is stale: with a limit of 3,600,000
    // a gap of 3,599,999 is fresh and 3,600,000 is not. A limit of zero makes every row stale.
    if (difference < 0) difference = -difference;
    return difference < static_cast<__int128>(max_age_ms);
}

db::DbResult<std::optional<CliDetection>> get_cli_detection(db::Db& db, const std::string& cli_id, std::int64_t now_ms,
                                                            std::int64_t max_age_ms) {
    auto row = db.with_lock([&](db::Session& session) { return session.query_optional(kSelect, read_row, cli_id); });
    if (!row) return std::unexpected(std::move(row.error()));
    // A missing row and a stale one look the same to the caller: success holding an empty
    // optional. Only a database failure is an error.
    if (!*row || !is_fresh((*row)->detected_at, now_ms, max_age_ms)) return std::optional<CliDetection>();
    return std::move(*row);
}

db::DbResult<void> upsert_cli_detection(db::Db& db, const CliDetection& d) {
    return store::without_count(db.with_lock([&](db::Session& session) {
        return session.execute(kUpsert, d.cli_id, d.display_name, d.status, d.binary_path, d.version, d.source,
                               d.detected_at);
    }));
}

db::DbResult<void> clear_cli_detections(db::Db& db) {
    return store::without_count(db.with_lock([&](db::Session& session) { return session.execute(kClear); }));
}

std::vector<CliDetection> cli_detect_all(const CliRegistry& registry, db::Db& db, bool force,
                                         const DetectOptions& options) {
    if (!force) {
        std::vector<CliDetection> cached;
        for (const auto& entry : registry.entries()) {
            auto row = get_cli_detection(db, entry.id, options.now_ms, kDetectionMaxAgeMs);
            // A read error ends the loop just as a miss does. The list then stays shorter than the
            // registry, which is what the size check below detects.
            if (!row || !*row) break;
            cached.push_back(std::move(**row));
        }
        // All or nothing: one missing or stale row makes every CLI detected again.
        if (cached.size() == registry.entries().size()) return cached;
    }
    std::vector<CliDetection> detected = detect_all_clis(registry.entries(), options);
    for (const auto& record : detected) (void)upsert_cli_detection(db, record);
    return detected;
}

std::expected<CliDetection, std::string> cli_detect_one(const CliRegistry& registry, db::Db& db,
                                                        const std::string& cli_id, bool force,
                                                        const DetectOptions& options) {
    // The lookup comes before the cache, so a row left behind by an id no longer in the registry
    // is not answered.
    const CliRegistryEntry* entry = registry.find(cli_id);
    if (entry == nullptr) return std::unexpected("cli id '" + cli_id + "' not in registry");
    if (!force) {
        auto row = get_cli_detection(db, cli_id, options.now_ms, kDetectionMaxAgeMs);
        if (row && *row) return std::move(**row);
    }
    CliDetection record = detect_cli(*entry, options);
    (void)upsert_cli_detection(db, record);
    return record;
}

void cli_detection_invalidate(db::Db& db) { (void)clear_cli_detections(db); }

}  // namespace quellorn::cli
