// The second start's side of the hand-over.
#pragma once

#include <filesystem>

#include "platform/instance/hand_over.hpp"

namespace quellorn::platform {

enum class HandOverOutcome {
    acknowledged,      // the running instance handled it: this start may end
    no_listener,       // nobody accepts on the socket
    not_acknowledged,  // the connection ended without the acknowledgement (refused, or the instance went away)
};

// Connects to `socket_path`, sends the frame and waits, without a time limit, for the
// one-byte acknowledgement that the running instance sends after handling it.
HandOverOutcome send_hand_over(const std::filesystem::path& socket_path, const HandOver& hand_over);

}  // namespace quellorn::platform
