#include "pty/output_channel.hpp"

#include <utility>

#include "pty/utf8_batches.hpp"

namespace quellorn::pty {

OutputChannel::OutputChannel(std::string session_id, std::shared_ptr<PtyEventSink> sink,
                             std::shared_ptr<FlowCredit> credit)
    : session_id_(std::move(session_id)), sink_(std::move(sink)), credit_(std::move(credit)) {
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

void OutputChannel::reached_exit() {
    // Whatever comes now is from processes the child left behind, and no
    // acknowledgement can reach a session that left the pool: never wait for one.
    if (credit_) credit_->release();
    std::lock_guard delivery(delivery_mutex_);
    reader_past_exit_ = true;
    send_exit_if_due_locked();
}

void OutputChannel::close() {
    {
        std::lock_guard lock(pending_mutex_);
        closed_ = true;
    }
    pending_changed_.notify_one();
    reached_exit();
}

void OutputChannel::child_exited(const PtyExitStatus& status) {
    // What the child left is bounded by the kernel's buffer: the reader takes it
    // without waiting for the page, so the exit is never held up by it.
    if (credit_) credit_->child_exited();
    bool reader_stopped = false;
    {
        std::lock_guard delivery(delivery_mutex_);
        exit_status_ = status;
        reader_stopped = reader_past_exit_;
        send_exit_if_due_locked();
    }
    if (!reader_stopped) child_exited_.raise();
}

void OutputChannel::send_exit_if_due_locked() {
    if (exit_sent_ || !reader_past_exit_ || !exit_status_) return;
    std::string batch;
    {
        std::lock_guard lock(pending_mutex_);
        batch.swap(pending_);
    }
    if (!batch.empty()) deliver_locked(std::move(batch));
    send_held_back_locked();
    sink_->on_exit(session_id_, *exit_status_);
    exit_sent_ = true;
    exit_sent_changed_.notify_all();
}

bool OutputChannel::wait_until_exit_sent(std::chrono::milliseconds limit) {
    std::unique_lock delivery(delivery_mutex_);
    return exit_sent_changed_.wait_for(delivery, limit, [this] { return exit_sent_; });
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
    const std::size_t taken = batch.size();
    if (!held_back_.empty()) {
        batch.insert(0, held_back_);
        held_back_.clear();
    }
    const std::size_t tail = incomplete_utf8_tail(batch);
    if (tail > 0) {
        held_back_.assign(batch, batch.size() - tail, tail);
        batch.resize(batch.size() - tail);
    }
    send_locked(taken, std::move(batch));
}

void OutputChannel::send_held_back_locked() {
    if (held_back_.empty()) return;
    send_locked(0, std::exchange(held_back_, {}));
}

void OutputChannel::send_locked(std::size_t taken, std::string batch) {
    const bool counted_here = credit_ && credit_->pacing() == FlowCredit::Pacing::Delivery;
    // The page counts UTF-16 units; what the program counts itself it counts in
    // bytes, which bound the units and cost nothing to count.
    const std::uint64_t units = !credit_ ? 0 : counted_here ? batch.size() : utf16_units_of_batch(batch);
    // Counted before it is sent, so an acknowledgement can never arrive first.
    if (credit_) credit_->delivered(taken, units);
    if (batch.empty()) return;
    if (counted_here) {
        sink_->on_counted_data(session_id_, batch, util::OnceCallback([credit = credit_, units] {
                                   credit->acknowledge(units);
                               }));
    } else {
        sink_->on_data(session_id_, batch);
    }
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
            send_held_back_locked();
            return;
        }
    }
}

}  // namespace quellorn::pty
