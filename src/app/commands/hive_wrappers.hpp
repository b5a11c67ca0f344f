// The hive commands: records, names, layout, archive, launch with worker
// slots, and the id of a folder opened without a hive.
#pragma once

#include <span>

#include "app/dispatcher.hpp"

namespace quellorn::app::commands {

std::span<const CommandEntry> hive_commands();

}  // namespace quellorn::app::commands
