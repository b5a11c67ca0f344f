/*
 * Writes a session's input straight to the pty while it has room, and starts a detached helper
 * thread for what is left. The queue, its start offset and feeding_ are shared under mutex_;
 * feeding_ decides which side writes, so bytes keep their order and one helper runs at a time.
 * Errors go to the sink after the lock is released, so a sink that calls back in does not deadlock
 * on it.
 */
#include "pty/pty_input.hpp"

#include <poll.h>
#include <pthread.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

namespace quellorn::pty {

PtyInput::PtyInput(util::UniqueFd fd, std::shared_ptr<EventFlag> ended, std::string session_id,
                   std::shared_ptr<PtyEventSink> sink)
    : fd_(std::move(fd)), ended_(std::move(ended)), session_id_(std::move(session_id)), sink_(std::move(sink)) {}

std::size_t PtyInput::queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size() - queue_start_;
}

// The caller holds mutex_. Success can leave bytes in the queue when the pty is full, so callers
// compare queue_start_ with the size.
std::expected<void, std::string> PtyInput::write_queue_locked() {
    while (queue_start_ < queue_.size()) {
        const ssize_t n = ::write(fd_.get(), queue_.data() + queue_start_, queue_.size() - queue_start_);
        if (n > 0) {
            queue_start_ += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return {};
        // A write that took nothing sets no errno, so it is reported as EIO.
        return std::unexpected(std::string(std::strerror(n < 0 ? errno : EIO)));
    }
    queue_.clear();
    queue_start_ = 0;
    return {};
}

std::expected<void, std::string> PtyInput::write(std::string_view bytes) {
    std::unique_lock lock(mutex_);
    // Only bytes still waiting count, and an oversized write is refused whole: 8 MiB in all still
    // fits, one byte more does not.
    if (queue_.size() - queue_start_ + bytes.size() > kMaxQueuedInput) {
        lock.unlock();
        std::string text = "input queue full: the terminal's program is not reading its input";
        sink_->on_error(session_id_, text);
        return std::unexpected(std::move(text));
    }
    // Moves the rest down only once half the queue is taken, so small writes do not each pay for
    // the copy.
    if (queue_start_ > 0 && queue_start_ >= queue_.size() / 2) {
        queue_.erase(0, queue_start_);
        queue_start_ = 0;
    }
    queue_.append(bytes);
    // While the helper runs, it owns the writing: bytes only join the queue.
    if (feeding_) return {};
    if (auto written = write_queue_locked(); !written) {
        queue_.clear();
        queue_start_ = 0;
        lock.unlock();
        sink_->on_error(session_id_, written.error());
        return std::unexpected(written.error());
    }
    if (queue_start_ == queue_.size()) return {};
    try {
        // The helper needs mutex_ before it touches the queue, so it cannot run ahead of feeding_;
        // its shared pointer keeps this object alive.
        std::thread(&PtyInput::feed, shared_from_this()).detach();
        feeding_ = true;
    } catch (const std::system_error& e) {
        queue_.clear();
        queue_start_ = 0;
        lock.unlock();
        std::string text = std::string("spawn pty input thread: ") + e.what();
        sink_->on_error(session_id_, text);
        return std::unexpected(std::move(text));
    }
    return {};
}

void PtyInput::feed() {
    ::pthread_setname_np(::pthread_self(), ("ptyW-" + session_id_.substr(0, 8)).c_str());
    for (;;) {
        pollfd fds[2] = {{fd_.get(), POLLOUT, 0}, {ended_->fd(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR) continue;
        std::unique_lock lock(mutex_);
        // The session is over, or no process holds the terminal any more: nobody
        // will read this input.
        if (ready < 0 || (fds[1].revents & POLLIN) != 0 || (fds[0].revents & (POLLHUP | POLLERR)) != 0) {
            queue_.clear();
            queue_start_ = 0;
            feeding_ = false;
            return;
        }
        auto written = write_queue_locked();
        if (!written) {
            queue_.clear();
            queue_start_ = 0;
            feeding_ = false;
            lock.unlock();
            sink_->on_error(session_id_, written.error());
            return;
        }
        if (queue_start_ == queue_.size()) {
            // Cleared under the same lock as the size check; otherwise a write could queue bytes
            // for a helper that is already leaving.
            feeding_ = false;
            return;
        }
    }
}

}  // namespace quellorn::pty
