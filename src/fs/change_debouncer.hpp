// Merges the raw changes of a watch per path and hands them on once the path
// has been quiet for the debounce time. Time is passed in, so the rules can be
// checked without waiting.
#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "fs/records.hpp"

namespace quellorn::fs {

struct DebouncedChange {
    FsChangeKind kind = FsChangeKind::Other;
    // One path, or for a rename whose both halves were seen the old path, then the new.
    std::vector<std::string> paths;
    friend bool operator==(const DebouncedChange&, const DebouncedChange&) = default;
};

class ChangeDebouncer {
public:
    using Clock = std::chrono::steady_clock;

    explicit ChangeDebouncer(Clock::duration quiet) : quiet_(quiet) {}

    // Queues a change of `path`. A modification (or other change) of a path that
    // already has a creation or the same change waiting is absorbed into it, so
    // creating and writing a file reports one creation. Creations, removals and
    // renames are kept in their order.
    void add(FsChangeKind kind, const std::string& path, Clock::time_point at);
    // Both halves of one rename, reported together, old path first.
    void add_rename(const std::string& from, const std::string& to, Clock::time_point at);

    // The changes whose paths have all been quiet for the debounce time, in the
    // order they arrived; a change waits while an earlier one of its paths waits.
    std::vector<DebouncedChange> take_ready(Clock::time_point now);

    // When the next change may become ready; nothing while none waits.
    std::optional<Clock::time_point> next_due() const;
    bool empty() const { return pending_.empty(); }

private:
    struct PathState {
        Clock::time_point last{};
        int waiting = 0;  // queued changes naming this path
        bool created = false, modified = false, other = false;
    };

    void touch(const std::string& path, Clock::time_point at);
    void push(FsChangeKind kind, std::vector<std::string> paths);

    Clock::duration quiet_;
    std::deque<DebouncedChange> pending_;
    std::unordered_map<std::string, PathState> paths_;
};

}  // namespace quellorn::fs
