// Launching a hive from the new-hive wizard: the hive row (kept when it exists)
// and its worker slots replaced in one transaction, which also seeds the memory
// folder when asked (a failed seed writes nothing), then the recent hive and
// layout recorded. Also the slot listing.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/db.hpp"
#include "db/store/clock.hpp"
#include "errors/hive_launch_error.hpp"
#include "hives/hive_records.hpp"

namespace quellorn::hives {

// The slots as the recent hives keep them: a compact array of
// {"cli_id", "model_variant", "working_dir", "custom_command"}, absent ones null.
std::string launch_distribution_json(const std::vector<HiveLaunchSlot>& slots);

// What must succeed, given the hive as it will be stored, for a launch to be
// committed; its failure rolls the launch back.
using BeforeCommit = std::function<db::DbResult<void>(const Hive&)>;

// The launch transaction: INSERT OR IGNORE of the hive, then its slots replaced by
// "<hive id>:<i>" rows, then `before_commit` when given; answers the hive as
// stored. Everything rolls back on failure.
[[nodiscard]]
db::DbResult<Hive> db_launch_hive(db::Db& db, const HiveLaunchConfig& config, std::int64_t now,
                                  const BeforeCommit& before_commit = {});

[[nodiscard]]
std::expected<LaunchedSlots, errors::HiveLaunchError> hive_launch(db::Db& db, const HiveLaunchConfig& config,
                                                                   const store::Clock& now = store::system_clock());

// The hive's slots by index; the hive itself is not looked up.
[[nodiscard]] db::DbResult<std::vector<HiveCliSlot>> hive_list_clis(db::Db& db, std::string_view hive_id);

}  // namespace quellorn::hives
