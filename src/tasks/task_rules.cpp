/*
 * Checks the text values of a task before they are stored, answering an empty result on success
 * and an invalid error carrying the reason otherwise.
 */
#include "tasks/task_rules.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "db/store/text_rules.hpp"

namespace quellorn::tasks {

namespace {
// Matching is exact and case-sensitive, so "Done" is refused. The SQL in the task store compares
// against 'backlog' and 'done' literally, so renaming either one here must be matched there.
constexpr std::array<std::string_view, 4> kStatuses = {"backlog", "active", "review", "done"};
constexpr std::array<std::string_view, 4> kPriorities = {"low", "medium", "high", "critical"};

template <class List>
bool contains(const List& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}
}  // namespace

db::DbResult<void> check_status(std::string_view status) {
    if (contains(kStatuses, status)) return {};
    return std::unexpected(db::DbError::invalid("invalid status: " + std::string(status)));
}

db::DbResult<void> check_priority(std::string_view priority) {
    if (contains(kPriorities, priority)) return {};
    return std::unexpected(db::DbError::invalid("invalid priority: " + std::string(priority)));
}

// Emptiness is judged on one text and length on the other, so 199 letters between two spaces pass
// when the trimmed title is counted, but count 201 and fail as sent.
db::DbResult<void> check_title(std::string_view trimmed, std::string_view counted) {
    if (trimmed.empty()) return std::unexpected(db::DbError::invalid("title cannot be empty"));
    if (store::char_count(counted) > kTitleMaxChars)
        return std::unexpected(db::DbError::invalid("title too long (max 200 chars)"));
    return {};
}

}  // namespace quellorn::tasks
