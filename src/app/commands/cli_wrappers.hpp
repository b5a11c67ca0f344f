// Wrappers of the agent-CLI commands: the registry and the detections with their cache.
#pragma once

#include <span>

#include "app/dispatcher.hpp"

namespace quellorn::app::commands {

std::span<const CommandEntry> cli_commands();

}  // namespace quellorn::app::commands
