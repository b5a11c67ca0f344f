#include "pty/pty_reader.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace quellorn::pty {

namespace {

constexpr std::size_t kReadBuffer = 65536;

}  // namespace

void run_reader(int fd, const EventFlag& ended, OutputChannel& channel, FlowCredit* credit) {
    std::string buffer(kReadBuffer, '\0');
    const EventFlag& child_exit = channel.child_exit_flag();
    bool ending = false;
    bool exit_seen = false;
    bool draining_exit = false;  // the child ended: read what it left, then let the exit go
    for (;;) {
        FlowCredit::Turn turn{buffer.size(), false};
        // Blocks while the page has no room, which leaves the child blocked on write.
        if (credit) turn = credit->await_turn();
        const ssize_t n = ::read(fd, buffer.data(), turn.max_bytes);
        if (n > 0) {
            if (turn.discard) continue;
            if (credit) credit->pushed(static_cast<std::size_t>(n));
            channel.push(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
            continue;
        }
        if (n == 0) break;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) break;  // EIO: every holder of the terminal is gone
        if (draining_exit) {
            draining_exit = false;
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
    channel.close();
}

}  // namespace quellorn::pty
