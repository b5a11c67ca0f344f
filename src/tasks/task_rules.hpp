// The values a task's status, priority and title may take.
#pragma once

#include <cstddef>
#include <string_view>

#include "db/db_error.hpp"

namespace quellorn::tasks {

inline constexpr std::size_t kTitleMaxChars = 200;

// Invalid "invalid status: <status>" unless backlog, active, review or done.
[[nodiscard]] db::DbResult<void> check_status(std::string_view status);
// Invalid "invalid priority: <priority>" unless low, medium, high or critical.
[[nodiscard]] db::DbResult<void> check_priority(std::string_view priority);
// Invalid "title cannot be empty" when `trimmed` is empty, "title too long (max
// 200 chars)" when `counted` has more than 200 characters. Creation counts the
// trimmed title, an update the title as sent.
[[nodiscard]] db::DbResult<void> check_title(std::string_view trimmed, std::string_view counted);

}  // namespace quellorn::tasks
