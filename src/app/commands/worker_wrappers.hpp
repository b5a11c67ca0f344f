// Wrappers of the worker-slot commands.
#pragma once

#include <span>

#include "app/dispatcher.hpp"

namespace quellorn::app::commands {

std::span<const CommandEntry> worker_commands();

}  // namespace quellorn::app::commands
