/*
 * Turns a pipe's byte stream into lines while waiting on the pipe and a stop signal at once.
 * next() cuts lines from the buffer and calls fill() only when no complete line is left; fill()
 * either appends bytes or records why reading ended, and that end is final.
 */
#include "memory/line_reader.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace quellorn::memory {

StopSignal::StopSignal() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

// Nothing here reads the counter back, so once raised the signal stays readable for later waits
// too.
void StopSignal::raise() const {
    const std::uint64_t one = 1;
    (void)!::write(fd_.get(), &one, sizeof one);
}

bool LineReader::fill() {
    constexpr std::size_t kChunk = 8192;
    for (;;) {
        pollfd fds[2] = {{fd_.get(), POLLIN, 0}, {stop_.fd(), POLLIN, 0}};
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            end_ = End::Failed;
            error_ = std::strerror(errno);
            return false;
        }
        // Checked before the pipe, so a child that keeps writing cannot delay the stop.
        if (fds[1].revents != 0) {
            end_ = End::Stopped;
            return false;
        }
        char chunk[kChunk];
        const ssize_t n = ::read(fd_.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            end_ = End::Failed;
            error_ = std::strerror(errno);
            return false;
        }
        if (n == 0) {
            end_ = End::Eof;
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }
}

std::optional<std::string> LineReader::next() {
    for (;;) {
        const auto nl = buffer_.find('\n', scanned_);
        if (nl != std::string::npos) {
            std::string line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            scanned_ = 0;
            return line;
        }
        // These bytes hold no line feed: with "ab" buffered, the next search starts at 2.
        scanned_ = buffer_.size();
        if (end_ != End::None || !fill()) {
            // A leftover "ab" is returned once at Eof, and the emptied buffer then yields nothing;
            // after a stop or failure it is withheld.
            if (end_ == End::Eof && !buffer_.empty()) {
                std::string line = std::move(buffer_);
                buffer_.clear();
                scanned_ = 0;
                return line;
            }
            return std::nullopt;
        }
    }
}

}  // namespace quellorn::memory
