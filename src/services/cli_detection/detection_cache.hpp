// The detections kept in the database (table cli_detections), one row per CLI
// id, and the commands that answer from them: a row younger than an hour is
// reused unless the caller forces a fresh detection.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "db/db.hpp"
#include "services/cli_detection/cli_detection.hpp"
#include "services/cli_registry/cli_registry.hpp"

namespace quellorn::cli {

inline constexpr std::int64_t kDetectionMaxAgeMs = 3'600'000;

// Fresh when |now_ms - detected_at| < max_age_ms: a row stamped in the future
// (the clock was set back) counts as fresh too.
bool is_fresh(std::int64_t detected_at, std::int64_t now_ms, std::int64_t max_age_ms);

// The row of `cli_id` when it exists and is fresh.
[[nodiscard]]
db::DbResult<std::optional<CliDetection>> get_cli_detection(db::Db& db, const std::string& cli_id, std::int64_t now_ms,
                                                            std::int64_t max_age_ms);
[[nodiscard]] db::DbResult<void> upsert_cli_detection(db::Db& db, const CliDetection& detection);
[[nodiscard]] db::DbResult<void> clear_cli_detections(db::Db& db);

// cli_detect_all: every entry from the cache when every row is fresh (and
// `force` is false), else all detected afresh and every row rewritten. Write
// errors are dropped; the records are answered all the same.
std::vector<CliDetection> cli_detect_all(const CliRegistry& registry, db::Db& db, bool force,
                                         const DetectOptions& options);

// cli_detect_one: "cli id '<id>' not in registry" for an id the registry does
// not hold exactly; otherwise the fresh row or a new detection.
[[nodiscard]]
std::expected<CliDetection, std::string> cli_detect_one(const CliRegistry& registry, db::Db& db,
                                                        const std::string& cli_id, bool force,
                                                        const DetectOptions& options);

// cli_detection_invalidate: empties the table; a database error is dropped.
void cli_detection_invalidate(db::Db& db);

}  // namespace quellorn::cli
