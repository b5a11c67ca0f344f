// Credit-based flow control between a session's reader and the page. The page
// acknowledges the output its emulator has processed; while too much is neither
// delivered nor acknowledged the reader leaves the pty alone, so the kernel's
// buffer fills and the child blocks on write as it would in any terminal.
//
// A session whose page does not acknowledge is still bounded: the program
// counts each batch as acknowledged once the page has taken it in, and while
// too much is on its way the reader goes on reading and drops what it reads, so
// a child printing without end never makes the program grow.
//
// Units are UTF-16 code units of the delivered text, what the page counts.
// Output that was read but not yet delivered counts in bytes, which are never
// fewer than the units they become.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace quellorn::pty {

// Unacknowledged output at which the reader stops. The page drops what goes
// beyond 4,194,304 units, so this leaves room for a read in progress and 48 KiB
// for what a dead child left in the kernel's buffer (about 20 KiB on Linux).
// Below that the window is as wide as it can be: between the emulator parsing a
// piece and the next output arriving in its place lie two or three of its parsing
// passes (the acknowledgement and the script carrying the output each wait in the
// page's task queue for the pass under way, about 12 ms, to end), the window's loop
// and the pty, 40 to 100 ms on a busy machine, and all the while the emulator must
// still have output waiting, or it sits idle. It parses 25-30 MB a second while it
// has output, and with half this window it still ran dry now and then.
inline constexpr std::uint64_t kFlowWindow = 4128768;
// The largest read of a flow-controlled session: a few reads fill the window.
inline constexpr std::size_t kFlowReadSize = 16384;
// What a session without acknowledgements may have on its way to the page (in
// bytes, which the program counts itself), and its largest read. Many batches
// fit, so output that the page keeps up with is not dropped.
inline constexpr std::uint64_t kDeliveryWindow = 1024 * 1024;
inline constexpr std::size_t kDeliveryReadSize = 65536;

class FlowCredit {
public:
    // Who acknowledges the output, and so what the reader does at a full window.
    enum class Pacing {
        Page,      // the page's pty_ack, for what its emulator processed: the reader waits
        Delivery,  // the program, for what reached the page: the reader drops what it reads
    };

    explicit FlowCredit(Pacing pacing = Pacing::Page)
        : pacing_(pacing),
          window_(pacing == Pacing::Page ? kFlowWindow : kDeliveryWindow),
          read_size_(pacing == Pacing::Page ? kFlowReadSize : kDeliveryReadSize) {}

    Pacing pacing() const { return pacing_; }

    // The reader's next read.
    struct Turn {
        std::size_t max_bytes = kFlowReadSize;
        bool discard = false;  // the page has no room: drop what is read
    };

    // Reader: with page pacing, waits while the window is full and the child is
    // alive and not being killed; answers how much the next read may take and
    // what to do with it.
    Turn await_turn();

    // Reader: `bytes` go to the output channel.
    void pushed(std::size_t bytes);
    // Channel: `bytes` of what was pushed went out as a batch of `units`.
    void delivered(std::size_t bytes, std::uint64_t units);
    // The page processed `units` (pty_ack), or with delivery pacing, `units`
    // reached it; the total never drops below zero.
    void acknowledge(std::uint64_t units);

    // The child ended: what it left in the pty is read without waiting and
    // delivered whole (the kernel's buffer bounds it).
    void child_exited();
    // Kill, the pool's end, or the child's output all read: the reader never
    // waits again; what does not fit the window is dropped.
    void release();

    std::uint64_t unacknowledged() const;

private:
    enum class Mode { Waiting, Draining, Released };

    const Pacing pacing_;
    const std::uint64_t window_;
    const std::size_t read_size_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t unacknowledged_ = 0;
    std::uint64_t undelivered_ = 0;
    Mode mode_ = Mode::Waiting;
};

}  // namespace quellorn::pty
