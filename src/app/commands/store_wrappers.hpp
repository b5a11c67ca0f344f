// The commands through which the page keeps its lasting state in the local
// database: 38 synchronous wrappers and 6 commands answered inline.
#pragma once

#include <span>

#include "app/dispatcher.hpp"

namespace quellorn::app::commands {

std::span<const CommandEntry> store_commands();

}  // namespace quellorn::app::commands
