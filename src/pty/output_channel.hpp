// The output of one session on its way from the pty to the sink. The reader
// appends what it reads; small output after a quiet moment (a typed key's echo)
// and large piles go out at once from the reader, the rest is gathered and sent
// by the flusher at most 16 ms later, so bursts travel in few large batches.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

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
    OutputChannel(std::string session_id, std::shared_ptr<PtyEventSink> sink);

    // Reader side: `bytes` were just read.
    void push(std::string_view bytes);
    // Reader side: the output has ended; nothing is pushed after this.
    void close();
    // The flusher's loop: delivers what the reader left, every 16 ms, and returns
    // once the output has ended and everything was delivered.
    void run_flusher();

private:
    // Takes the whole pile and sends it. Batches go out in the order they were
    // taken because taking and sending happen under one delivery lock.
    void take_and_deliver();
    // Sends `batch` after the held-back tail of the last one, holding back its own
    // unfinished last character. Call with delivery_mutex_ held.
    void deliver_locked(std::string batch);

    const std::string session_id_;
    const std::shared_ptr<PtyEventSink> sink_;

    std::mutex pending_mutex_;
    std::condition_variable pending_changed_;
    std::string pending_;
    bool closed_ = false;

    std::mutex delivery_mutex_;
    std::string held_back_;  // an unfinished UTF-8 character, at most 3 bytes
};

}  // namespace quellorn::pty
