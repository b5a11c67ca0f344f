/*
 * Decides whether a name is in use by folding it to a key and counting the unarchived hives that
 * match it. For a taken name it tries numbered variants, each with its own query under its own
 * lock. The answer therefore reserves nothing.
 */
#include "hives/hive_names.hpp"

#include <string>

#include "db/store/text_rules.hpp"
#include "hives/hive_rules.hpp"
#include "util/text.hpp"

namespace quellorn::hives {

using db::DbResult;
using db::Session;

DbResult<std::int64_t> db_count_active_hives_named(db::Db& db, std::string_view key) {
    return db.with_lock([&](Session& s) {
        return s.query_one("SELECT COUNT(*) FROM hives WHERE archived_at IS NULL AND LOWER(TRIM(name)) = ?1",
                           [](db::sqlite::Row& r) { return r.int64(0); }, key);
    });
}

DbResult<bool> hive_name_taken(db::Db& db, std::string_view name) {
    const std::string key = hive_name_key(name);
    // A blank name folds to an empty key and is answered without a query.
    if (key.empty()) return false;
    auto count = db_count_active_hives_named(db, key);
    if (!count) return std::unexpected(std::move(count.error()));
    return *count > 0;
}

DbResult<NameAvailability> hive_name_available(db::Db& db, std::string_view name) {
    auto taken = hive_name_taken(db, name);
    if (!taken) return std::unexpected(std::move(taken.error()));
    if (!*taken) return NameAvailability{true, std::nullopt};

    // Only trimmed, not folded, so a suggestion keeps the typed case: " Apollo " leads to "Apollo
    // (2)", or "Apollo (3)" if that is taken too.
    const std::string base(util::trim(name));
    for (int i = 2; i <= 999; ++i) {
        std::string candidate = base + " (" + std::to_string(i) + ")";
        auto candidate_taken = hive_name_taken(db, candidate);
        if (!candidate_taken) return std::unexpected(std::move(candidate_taken.error()));
        if (!*candidate_taken) return NameAvailability{false, std::move(candidate)};
    }
    return NameAvailability{false, base + " (" + store::new_uuid() + ")"};
}

}  // namespace quellorn::hives
