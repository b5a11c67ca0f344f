#include "pty/output_channel.hpp"

#include <utility>

#include "pty/utf8_batches.hpp"

namespace quellorn::pty {

OutputChannel::OutputChannel(std::string session_id, std::shared_ptr<PtyEventSink> sink)
    : session_id_(std::move(session_id)), sink_(std::move(sink)) {
    pending_.reserve(kPendingCapacity);
}

void OutputChannel::push(std::string_view bytes) {
    bool deliver_now = false;
    {
        std::lock_guard lock(pending_mutex_);
        const bool was_empty = pending_.empty();
        pending_.append(bytes);
        deliver_now = pending_.size() > kImmediateBatch || (was_empty && bytes.size() <= kSmallRead);
    }
    // The flusher is not woken for this: it would only find the pile taken.
    if (deliver_now) take_and_deliver();
}

void OutputChannel::close() {
    {
        std::lock_guard lock(pending_mutex_);
        closed_ = true;
    }
    pending_changed_.notify_one();
}

void OutputChannel::take_and_deliver() {
    std::lock_guard delivery(delivery_mutex_);
    std::string batch;
    {
        std::lock_guard lock(pending_mutex_);
        if (pending_.empty()) return;  // the other side took it first
        batch.swap(pending_);
        pending_.reserve(kPendingCapacity);
    }
    deliver_locked(std::move(batch));
}

void OutputChannel::deliver_locked(std::string batch) {
    if (!held_back_.empty()) {
        batch.insert(0, held_back_);
        held_back_.clear();
    }
    const std::size_t tail = incomplete_utf8_tail(batch);
    if (tail > 0) {
        held_back_.assign(batch, batch.size() - tail, tail);
        batch.resize(batch.size() - tail);
    }
    if (!batch.empty()) sink_->on_data(session_id_, batch);
}

void OutputChannel::run_flusher() {
    for (;;) {
        {
            std::unique_lock lock(pending_mutex_);
            if (pending_.empty() && !closed_) pending_changed_.wait_for(lock, kFlushInterval);
            if (pending_.empty() && !closed_) continue;
        }
        std::lock_guard delivery(delivery_mutex_);
        std::string batch;
        bool ended = false;
        {
            std::lock_guard lock(pending_mutex_);
            if (!pending_.empty()) {
                batch.swap(pending_);
                pending_.reserve(kPendingCapacity);
            } else {
                ended = closed_;
            }
        }
        if (!batch.empty()) {
            deliver_locked(std::move(batch));
        } else if (ended) {
            // The output stopped inside a character: send its bytes as they are.
            if (!held_back_.empty()) sink_->on_data(session_id_, std::exchange(held_back_, {}));
            return;
        }
    }
}

}  // namespace quellorn::pty
