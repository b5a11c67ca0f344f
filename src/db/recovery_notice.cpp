/*
 * Carries the report of a set-aside database from recovery to the page: notice_of turns the paths
 * into strings, RecoveryNotice holds the result until it is taken, and write_json renders it.
 */
#include "db/recovery_notice.hpp"

#include "json/writer.hpp"

namespace quellorn::db {

void write_json(std::string& out, const DatabaseSetAsideNotice& notice) {
    json::ObjectWriter(out)
        .field("database_path", notice.database_path)
        .field("set_aside_path", notice.set_aside_path)
        .field("error", notice.error)
        .end();
}

DatabaseSetAsideNotice notice_of(const SetAsideDatabase& set_aside) {
    return {set_aside.database.string(),
            set_aside.moved_to ? std::optional<std::string>(set_aside.moved_to->string()) : std::nullopt,
            set_aside.error};
}

std::optional<DatabaseSetAsideNotice> RecoveryNotice::take() {
    std::lock_guard lock(mutex_);
    // The exchange reads and empties the slot under one lock, so two simultaneous callers cannot
    // both receive the notice.
    return std::exchange(pending_, std::nullopt);
}

std::optional<DatabaseSetAsideNotice> take_recovery_notice(RecoveryNotice& notice) { return notice.take(); }

}  // namespace quellorn::db
