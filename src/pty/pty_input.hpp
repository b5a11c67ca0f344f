// The keyboard side of a session. A child that stops reading fills the pty's
// buffer; a plain blocking write would then hold the command thread, and with it
// every other command, until the child reads again. Input is therefore written
// without blocking, and what the pty cannot take yet waits in a bounded queue
// that a helper thread feeds in as the child reads.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "pty/event_flag.hpp"
#include "pty/pty_events.hpp"
#include "util/unique_fd.hpp"

namespace quellorn::pty {

// Input waiting for a slow child beyond this is refused.
inline constexpr std::size_t kMaxQueuedInput = 8 * 1024 * 1024;

class PtyInput : public std::enable_shared_from_this<PtyInput> {
public:
    // `fd`: a non-blocking descriptor of the pty's controlling side; `ended`:
    // raised when the session is over, which drops whatever still waits.
    PtyInput(util::UniqueFd fd, std::shared_ptr<EventFlag> ended, std::string session_id,
             std::shared_ptr<PtyEventSink> sink);

    // Writes `bytes` after everything written before. A write error is reported
    // to the sink too; its text is the answer's error.
    [[nodiscard]] std::expected<void, std::string> write(std::string_view bytes);

    std::size_t queued() const;

private:
    // Writes as much of the queue as the pty takes now. Errors come back as text.
    [[nodiscard]] std::expected<void, std::string> write_queue_locked();
    void feed();  // the helper thread: waits for room, writes, ends when the queue is empty

    util::UniqueFd fd_;
    std::shared_ptr<EventFlag> ended_;
    const std::string session_id_;
    std::shared_ptr<PtyEventSink> sink_;

    mutable std::mutex mutex_;
    std::string queue_;
    std::size_t queue_start_ = 0;
    bool feeding_ = false;
};

}  // namespace quellorn::pty
