// One running instance per user: a later start hands its arguments and working folder
// to the running one and ends.
//
// Start-up calls acquire_single_instance() once the configuration is built. The
// primary instance calls listener->start() only after setup has returned, so that a
// hand-over arriving during setup waits in the socket's backlog (its sender waits too).
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/instance/hand_over.hpp"
#include "platform/instance/instance_listener.hpp"

namespace quellorn::platform {

struct InstanceRole {
    // True when a running instance has handled this start: the caller exits with status 0.
    bool handed_over = false;
    // Set when this process is the primary instance; holds the lock and the socket for
    // as long as it lives. Null when handed over, and also when the lock is taken but no
    // instance accepted the hand-over: then this start goes on as a full instance of its own.
    std::unique_ptr<InstanceListener> listener;
};

// Uses private_runtime_dir(). An error means no single-instance mechanism could be set
// up (the text says why); the caller goes on as a full instance.
[[nodiscard]] std::expected<InstanceRole, std::string> acquire_single_instance(const HandOver& own_start);

// The same in a given private folder.
[[nodiscard]]
std::expected<InstanceRole, std::string> acquire_single_instance_in(const std::filesystem::path& dir,
                                                                    const HandOver& own_start);

}  // namespace quellorn::platform
