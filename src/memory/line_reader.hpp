// Reads lines from a child's pipe through an 8 KiB buffer, on a thread of its
// owner's, and can be told to stop from another thread even while the pipe stays
// open (a grandchild may hold its other end).
#pragma once

#include <optional>
#include <string>

#include "util/unique_fd.hpp"

namespace quellorn::memory {

// Wakes a LineReader out of its wait; shared between the reader and whoever may stop it.
class StopSignal {
public:
    StopSignal();
    void raise() const;
    int fd() const { return fd_.get(); }

private:
    util::UniqueFd fd_;
};

class LineReader {
public:
    enum class End { None, Eof, Stopped, Failed };

    LineReader(util::UniqueFd fd, const StopSignal& stop) : fd_(std::move(fd)), stop_(stop) {}

    // The next line without its line feed (the last line counts without one), or
    // nothing when the stream ended, failed or was stopped: see end(), error().
    std::optional<std::string> next();

    End end() const { return end_; }
    const std::string& error() const { return error_; }

private:
    bool fill();

    util::UniqueFd fd_;
    const StopSignal& stop_;
    std::string buffer_;
    std::size_t scanned_ = 0;
    End end_ = End::None;
    std::string error_;
};

}  // namespace quellorn::memory
