// The task board's commands: tasks, their links to hives, the start of work on
// a task, and task attachments.
#pragma once

#include <span>

#include "app/dispatcher.hpp"

namespace quellorn::app::commands {

std::span<const CommandEntry> task_commands();

}  // namespace quellorn::app::commands
