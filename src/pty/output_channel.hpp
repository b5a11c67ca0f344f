// The output of one session on its way from the pty to the sink. The reader
// appends what it reads; small output after a quiet moment (a typed key's echo)
// and large piles go out at once from the reader, the rest is gathered and sent
// by the flusher at most 16 ms later, so bursts travel in few large batches.
//
// The channel also sends the child's end, and only once the reader has taken
// everything the child left in the pty: the page sees the exit after the last
// output, whichever of the exit watcher and the reader gets there first.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "pty/event_flag.hpp"
#include "pty/flow_credit.hpp"
#include "pty/pty_events.hpp"

namespace quellorn::pty {

inline constexpr std::size_t kPendingCapacity = 16384;
// A pile larger than this goes out at once.
inline constexpr std::size_t kImmediateBatch = 16383;
// A read this small into an empty pile goes out at once.
inline constexpr std::size_t kSmallRead = 256;
inline constexpr std::chrono::milliseconds kFlushInterval{16};

class OutputChannel {
public:
    // `credit`: the session's flow control, or null when nothing is counted.
    OutputChannel(std::string session_id, std::shared_ptr<PtyEventSink> sink,
                  std::shared_ptr<FlowCredit> credit = nullptr);

    // False when the system refused the reader's wake-up descriptor.
    bool valid() const { return child_exited_.valid(); }

    // Reader side: `bytes` were just read.
    void push(std::string_view bytes);
    // Reader side: everything readable after the child's end was taken; the
    // exit goes out after what is pending.
    void reached_exit();
    // Reader side: the output has ended; nothing is pushed after this.
    void close();
    // The flusher's loop: delivers what the reader left, every 16 ms, and returns
    // once the output has ended and everything was delivered.
    void run_flusher();

    // Exit watcher: the child ended with `status`. The reader is woken to take
    // what is left (through the flag below) unless it already stopped.
    void child_exited(const PtyExitStatus& status);
    // Reader: readable once child_exited was called.
    const EventFlag& child_exit_flag() const { return child_exited_; }
    // Exit watcher: waits, at most `limit`, until the exit went to the sink; true
    // when it did. The session stays reachable until then, so the page's
    // acknowledgements of the last output never meet a session that is gone.
    [[nodiscard]] bool wait_until_exit_sent(std::chrono::milliseconds limit);

private:
    // Takes the whole pile and sends it. Batches go out in the order they were
    // taken because taking and sending happen under one delivery lock.
    void take_and_deliver();
    // Sends `batch` after the held-back tail of the last one, holding back its own
    // unfinished last character. Call with delivery_mutex_ held.
    void deliver_locked(std::string batch);
    // Sends the held-back bytes as they are. Call with delivery_mutex_ held.
    void send_held_back_locked();
    // Counts `batch` (which took `taken` bytes of the pile) and sends it, with a
    // receipt when the program itself acknowledges. Call with delivery_mutex_ held.
    void send_locked(std::size_t taken, std::string batch);
    // Sends the pile, the held-back bytes and the exit once both the reader and the
    // exit watcher got there. Call with delivery_mutex_ held.
    void send_exit_if_due_locked();

    const std::string session_id_;
    const std::shared_ptr<PtyEventSink> sink_;
    const std::shared_ptr<FlowCredit> credit_;

    std::mutex pending_mutex_;
    std::condition_variable pending_changed_;
    std::string pending_;
    bool closed_ = false;

    std::mutex delivery_mutex_;
    std::string held_back_;  // an unfinished UTF-8 character, at most 3 bytes
    std::optional<PtyExitStatus> exit_status_;
    bool reader_past_exit_ = false;
    bool exit_sent_ = false;
    std::condition_variable exit_sent_changed_;

    EventFlag child_exited_;
};

}  // namespace quellorn::pty
