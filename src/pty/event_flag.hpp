// A flag that threads blocked in poll() can wait on: once raised it stays
// readable, so every thread that polls it sees it, however late it looks.
#pragma once

#include "util/unique_fd.hpp"

namespace quellorn::pty {

class EventFlag {
public:
    EventFlag();
    // False when the system refused the descriptor; raise() then does nothing.
    bool valid() const { return static_cast<bool>(fd_); }
    // Why the descriptor was refused (errno), 0 when it was not.
    int creation_error() const { return creation_error_; }
    void raise();
    bool is_raised() const;
    // For poll(): readable once raised.
    int fd() const { return fd_.get(); }
    // Lowers the flag again (for a flag used as a wake-up, not as an end mark).
    void consume();

private:
    util::UniqueFd fd_;
    int creation_error_ = 0;
};

}  // namespace quellorn::pty
