/*
 * Keeps two counts under one mutex: bytes read but not yet sent, and units sent but not yet
 * acknowledged. Delivery moves output from the first to the second, acknowledgement takes it out,
 * and their sum against the window decides the next turn. The mode only moves forward, so a
 * released session never waits again.
 */
#include "pty/flow_credit.hpp"

#include <algorithm>

namespace quellorn::pty {

FlowCredit::Turn FlowCredit::await_turn() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // With page pacing and 4,120,000 in flight, 8,768 are left of the window, so the next read
        // gets that instead of 16,384.
        const std::uint64_t in_flight = unacknowledged_ + undelivered_;
        const bool full = in_flight >= window_;
        switch (mode_) {
            case Mode::Waiting:
                // A read never takes more than the room left, so the page is never
                // sent more than the window.
                if (!full)
                    return {static_cast<std::size_t>(std::min<std::uint64_t>(read_size_, window_ - in_flight)), false};
                if (pacing_ == Pacing::Delivery) return {read_size_, true};
                changed_.wait(lock);
                break;
            case Mode::Draining: return {read_size_, false};
            case Mode::Released: return {read_size_, full};
        }
    }
}

void FlowCredit::pushed(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    undelivered_ += bytes;
}

void FlowCredit::delivered(std::size_t bytes, std::uint64_t units) {
    {
        std::lock_guard lock(mutex_);
        // Capped at the count, since an unsigned subtraction below zero would wrap and look like a
        // full window.
        undelivered_ -= std::min<std::uint64_t>(bytes, undelivered_);
        unacknowledged_ += units;
    }
    // Bytes that became fewer units, or a held-back character, leave room.
    if (units < bytes) changed_.notify_all();
}

void FlowCredit::acknowledge(std::uint64_t units) {
    {
        std::lock_guard lock(mutex_);
        unacknowledged_ -= std::min(units, unacknowledged_);
    }
    changed_.notify_all();
}

void FlowCredit::child_exited() {
    {
        std::lock_guard lock(mutex_);
        if (mode_ == Mode::Waiting) mode_ = Mode::Draining;
    }
    changed_.notify_all();
}

void FlowCredit::release() {
    {
        std::lock_guard lock(mutex_);
        mode_ = Mode::Released;
    }
    changed_.notify_all();
}

std::uint64_t FlowCredit::unacknowledged() const {
    std::lock_guard lock(mutex_);
    return unacknowledged_;
}

}  // namespace quellorn::pty
