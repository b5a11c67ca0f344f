// What start-up keeps for the page when recovery set a damaged database aside: the
// page asks for it once it shows, and it is handed out once, so the user is told
// what was moved and where, a single time.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "db/open.hpp"

namespace quellorn::db {

// The page's form: {"database_path", "set_aside_path" (null when the damaged file
// could not be moved), "error"}.
struct DatabaseSetAsideNotice {
    std::string database_path;
    std::optional<std::string> set_aside_path;
    std::string error;
};

void write_json(std::string& out, const DatabaseSetAsideNotice& notice);

DatabaseSetAsideNotice notice_of(const SetAsideDatabase& set_aside);

// Managed state: the notice of this start, if any, until it is taken.
class RecoveryNotice {
public:
    explicit RecoveryNotice(std::optional<DatabaseSetAsideNotice> pending = std::nullopt)
        : pending_(std::move(pending)) {}

    // The notice the first time, none after that.
    std::optional<DatabaseSetAsideNotice> take();

private:
    std::mutex mutex_;
    std::optional<DatabaseSetAsideNotice> pending_;
};

// db_recovery_notice: the notice of this start, the first time it is asked; null after that.
std::optional<DatabaseSetAsideNotice> take_recovery_notice(RecoveryNotice& notice);

}  // namespace quellorn::db
