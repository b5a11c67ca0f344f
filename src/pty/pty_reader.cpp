#include "pty/pty_reader.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

namespace quellorn::pty {

namespace {

constexpr std::size_t kReadBuffer = 65536;

// Output that was read and dropped, told to the page in the output's place once
// there is room again, or at its end.
class DroppedOutput {
public:
    void add(std::size_t bytes) { bytes_ += bytes; }
    void tell(OutputChannel& channel, FlowCredit* credit) {
        if (bytes_ == 0) return;
        const std::string notice = "\r\n[" + std::to_string(bytes_) + " bytes of output dropped]\r\n";
        bytes_ = 0;
        if (credit) credit->pushed(notice.size());
        channel.push(notice);
    }

private:
    std::uint64_t bytes_ = 0;
};

}  // namespace

void run_reader(int fd, const EventFlag& ended, OutputChannel& channel, FlowCredit* credit) {
    std::string buffer(kReadBuffer, '\0');
    const EventFlag& child_exit = channel.child_exit_flag();
    DroppedOutput dropped;
    bool ending = false;
    bool exit_seen = false;
    bool draining_exit = false;  // the child ended: read what it left, then let the exit go
    for (;;) {
        FlowCredit::Turn turn{buffer.size(), false};
        // Blocks while the page has no room, which leaves the child blocked on write.
        if (credit) turn = credit->await_turn();
        const ssize_t n = ::read(fd, buffer.data(), std::min(turn.max_bytes, buffer.size()));
        if (n > 0) {
            if (turn.discard) {
                dropped.add(static_cast<std::size_t>(n));
                continue;
            }
            dropped.tell(channel, credit);
            if (credit) credit->pushed(static_cast<std::size_t>(n));
            channel.push(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
            continue;
        }
        if (n == 0) break;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) break;  // EIO: every holder of the terminal is gone
        if (draining_exit) {
            draining_exit = false;
            dropped.tell(channel, credit);
            channel.reached_exit();
        }
        if (ending) break;
        pollfd fds[3] = {{fd, POLLIN, 0}, {ended.fd(), POLLIN, 0}, {child_exit.fd(), POLLIN, 0}};
        // Once seen, the exit flag stays raised: it leaves the set.
        if (::poll(fds, exit_seen ? 2 : 3, -1) < 0 && errno != EINTR) break;
        if ((fds[1].revents & POLLIN) != 0) ending = true;
        if (!exit_seen && (fds[2].revents & POLLIN) != 0) {
            exit_seen = true;
            draining_exit = true;
        }
    }
    dropped.tell(channel, credit);
    channel.close();
}

}  // namespace quellorn::pty
