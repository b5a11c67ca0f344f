// Wrappers of the terminal commands: sessions of the pool and the shells a
// terminal can start.
#pragma once

#include <span>

#include "app/dispatcher.hpp"

namespace quellorn::app::commands {

std::span<const CommandEntry> pty_commands();

}  // namespace quellorn::app::commands
