// The session-token commands: read, store and clear the signed-in user's token.
#pragma once

#include <span>

#include "app/dispatcher.hpp"

namespace quellorn::app::commands {

std::span<const CommandEntry> token_commands();

}  // namespace quellorn::app::commands
