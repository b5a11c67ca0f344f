// Merges the raw changes of a watch per path and hands them on once the path
// has been quiet for the debounce time, or once a change has waited for the
// longest wait while its path keeps changing. What it holds is bounded: the
// changes of one path merge into at most a few, and past the capacity every
// waiting change gives way to one change of the whole watched place ("something
// below here changed: look again"). Time is passed in, so the rules can be
// checked without waiting.
#pragma once

#include <chrono>
#include <cstddef>
#include <list>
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

    struct Limits {
        Clock::duration quiet;     // a path's changes wait until it was quiet this long
        Clock::duration max_wait;  // ... but no change waits longer than this
        std::size_t capacity;      // changes held at most
    };

    // `everything` is the path of the watched place, which the change that
    // stands for all others names.
    ChangeDebouncer(Limits limits, std::string everything);

    // Queues a change of `path`, merged with what that path has waiting:
    // - a modification (or other change) is absorbed by a waiting creation or
    //   the same change, so creating and writing a file reports one creation;
    // - a removal supersedes the creations and modifications waiting since the
    //   path's last removal or rename: a file created and removed within the
    //   wait reports nothing, one that was there reports one removal;
    // - a creation after a waiting removal is kept (the file was replaced), a
    //   second creation is absorbed; a rename of the path alone is absorbed by
    //   a waiting one.
    // Creations, removals and renames are otherwise kept in their order.
    void add(FsChangeKind kind, const std::string& path, Clock::time_point at);
    // Both halves of one rename, reported together, old path first.
    void add_rename(const std::string& from, const std::string& to, Clock::time_point at);
    // Changes were lost on the way (the system's queue overflowed): everything
    // waiting gives way to one change of the whole watched place.
    void add_overflow(Clock::time_point at);

    // The changes whose paths have all been quiet for the debounce time, or
    // that have waited for the longest wait, in the order they arrived; a
    // change waits while an earlier one of its paths waits.
    std::vector<DebouncedChange> take_ready(Clock::time_point now);

    // When the next change may become ready; nothing while none waits.
    std::optional<Clock::time_point> next_due() const;
    bool empty() const { return pending_.empty(); }
    // How many changes are held.
    std::size_t size() const { return pending_.size(); }

private:
    using PendingList = std::list<DebouncedChange>;

    struct PathState {
        Clock::time_point since{};  // the first change since the path was last reported
        Clock::time_point last{};   // the latest change
        // This path's waiting changes, oldest first. Empty for a path whose
        // changes cancelled out while it stays busy: it keeps its `since`.
        std::vector<PendingList::iterator> queued;
    };

    void touch(const std::string& path, Clock::time_point at);
    void push(FsChangeKind kind, std::vector<std::string> paths, Clock::time_point at);
    // Drops the waiting change `it` from the list and from its paths' states.
    void erase(PendingList::iterator it);
    // The path's waiting single-path changes since its last rename, oldest first.
    std::vector<PendingList::iterator> run_of(const PathState& state) const;
    void overflow(Clock::time_point at);
    bool full() const;
    // When `pending` is ready: its paths quiet for the debounce time, or the
    // longest wait since the first of them changed.
    Clock::time_point due(const DebouncedChange& pending) const;

    Limits limits_;
    std::string everything_;
    bool overflowed_ = false;  // the one change of everything waits; the rest is absorbed
    PendingList pending_;
    std::unordered_map<std::string, PathState> paths_;
};

}  // namespace quellorn::fs
