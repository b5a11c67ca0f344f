/*
 * Keeps the flag in an eventfd counter: raising adds one, polling looks without reading, and
 * consuming reads it back to zero, so several raises end in one wake-up.
 */
#include "pty/event_flag.hpp"

#include <poll.h>
#include <sys/eventfd.h>

#include <cerrno>
#include <cstdint>

namespace quellorn::pty {

EventFlag::EventFlag() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!fd_) creation_error_ = errno;
}

void EventFlag::raise() {
    if (!fd_) return;
    const std::uint64_t one = 1;
    while (::write(fd_.get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
}

bool EventFlag::is_raised() const {
    if (!fd_) return false;
    pollfd p{fd_.get(), POLLIN, 0};
    // A zero timeout makes this a look, not a wait.
    return ::poll(&p, 1, 0) > 0;
}

void EventFlag::consume() {
    if (!fd_) return;
    std::uint64_t count = 0;
    while (::read(fd_.get(), &count, sizeof count) < 0 && errno == EINTR) {
    }
}

}  // namespace quellorn::pty
