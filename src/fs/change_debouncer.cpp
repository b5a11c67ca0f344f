/*
 * Keeps waiting changes in one list in arrival order, and for each path its times and iterators
 * into that list. New changes are first merged with what their path has waiting, and only what is
 * left over is queued. Each queued change is recorded under all its paths, so both structures must
 * be changed together. Once the limits are reached, everything collapses into a single change that
 * absorbs what follows until it is taken.
 */
#include "fs/change_debouncer.hpp"

#include <algorithm>
#include <unordered_set>

namespace quellorn::fs {

ChangeDebouncer::ChangeDebouncer(Limits limits, std::string everything)
    : limits_(limits), everything_(std::move(everything)) {}

void ChangeDebouncer::touch(const std::string& path, Clock::time_point at) {
    auto [it, fresh] = paths_.try_emplace(path);
    // Set once and not moved by later changes, so the longest wait counts from the first one.
    if (fresh) it->second.since = at;
    it->second.last = std::max(it->second.last, at);
}

// With a capacity of 100, this holds from 100 waiting changes or 200 remembered paths.
bool ChangeDebouncer::full() const {
    // Busy paths without waiting changes count too: each is a name to remember.
    return pending_.size() >= limits_.capacity || paths_.size() >= 2 * limits_.capacity;
}

void ChangeDebouncer::push(FsChangeKind kind, std::vector<std::string> paths, Clock::time_point at) {
    if (full()) return overflow(at);
    // List iterators stay valid while other elements come and go, which is why the path states can
    // store them.
    auto it = pending_.insert(pending_.end(), DebouncedChange{kind, std::move(paths)});
    for (const auto& p : it->paths) paths_[p].queued.push_back(it);
}

// Leaves the path's state in place even when its queue becomes empty, so `since` survives a
// cancelled change.
void ChangeDebouncer::erase(PendingList::iterator it) {
    for (const auto& p : it->paths) {
        auto state = paths_.find(p);
        auto& queued = state->second.queued;
        queued.erase(std::find(queued.begin(), queued.end(), it));
    }
    pending_.erase(it);
}

// Walks back from the newest change and stops at a rename: of Create, Rename, Modify only the
// Modify is returned.
std::vector<ChangeDebouncer::PendingList::iterator> ChangeDebouncer::run_of(const PathState& state) const {
    std::vector<PendingList::iterator> run;
    for (auto it = state.queued.rbegin(); it != state.queued.rend(); ++it) {
        const DebouncedChange& c = (**it);
        if (c.kind == FsChangeKind::Rename) break;
        run.push_back(*it);
    }
    std::reverse(run.begin(), run.end());
    return run;
}

void ChangeDebouncer::overflow(Clock::time_point at) {
    pending_.clear();
    // Must go along with the list, since the states hold iterators into it.
    paths_.clear();
    overflowed_ = true;
    touch(everything_, at);
    // Inserted directly: push() would call back here without end if the capacity were 0.
    auto it = pending_.insert(pending_.end(), DebouncedChange{FsChangeKind::Other, {everything_}});
    paths_[everything_].queued.push_back(it);
}

void ChangeDebouncer::add(FsChangeKind kind, const std::string& path, Clock::time_point at) {
    if (overflowed_) return touch(everything_, at);
    // A known path may go on when full, as its change may merge without taking room; push() checks
    // again if it does not.
    if (full() && !paths_.contains(path)) return overflow(at);
    touch(path, at);
    PathState& state = paths_[path];
    const auto run = run_of(state);
    auto has = [&](FsChangeKind k) {
        return std::any_of(run.begin(), run.end(), [&](auto it) { return it->kind == k; });
    };
    switch (kind) {
        case FsChangeKind::Create:
            if (has(FsChangeKind::Create)) return;
            break;
        case FsChangeKind::Modify:
            if (has(FsChangeKind::Create) || has(FsChangeKind::Modify)) return;
            break;
        case FsChangeKind::Other:
            if (has(FsChangeKind::Create) || has(FsChangeKind::Other)) return;
            break;
        case FsChangeKind::Remove: {
            // A removal is only ever queued first in a run, so that is where one waits.
            if (!run.empty() && run.front()->kind == FsChangeKind::Remove) {
                // Remove, Create, Modify followed by another Remove leaves just the first Remove.
                for (std::size_t i = 1; i < run.size(); ++i) erase(run[i]);
                return;
            }
            const bool came_and_went = !run.empty() && run.front()->kind == FsChangeKind::Create;
            // The run is a copy, so erase() can shrink the path's own queue during the loop.
            for (auto it : run) erase(it);
            // Nothing of this path is left to tell; it is remembered while busy.
            if (came_and_went) return;
            break;
        }
        case FsChangeKind::Rename:
            // Looks at the queue itself, because the run leaves renames out.
            if (!state.queued.empty()) {
                const DebouncedChange& last = *state.queued.back();
                if (last.kind == FsChangeKind::Rename && last.paths.size() == 1) return;
            }
            break;
    }
    push(kind, {path}, at);
}

void ChangeDebouncer::add_rename(const std::string& from, const std::string& to, Clock::time_point at) {
    if (overflowed_) return touch(everything_, at);
    if (full()) return overflow(at);
    touch(from, at);
    touch(to, at);
    push(FsChangeKind::Rename, {from, to}, at);
}

void ChangeDebouncer::add_overflow(Clock::time_point at) {
    if (overflowed_) return touch(everything_, at);
    overflow(at);
}

ChangeDebouncer::Clock::time_point ChangeDebouncer::due(const DebouncedChange& pending) const {
    Clock::time_point latest = Clock::time_point::min();
    Clock::time_point oldest = Clock::time_point::max();
    for (const auto& p : pending.paths) {
        const PathState& state = paths_.at(p);
        latest = std::max(latest, state.last);
        oldest = std::min(oldest, state.since);
    }
    // With quiet 100 ms and max_wait 1000 ms, a path changed first at 0 and last at 950 is due at
    // 1000, not 1050.
    return std::min(latest + limits_.quiet, oldest + limits_.max_wait);
}

std::vector<DebouncedChange> ChangeDebouncer::take_ready(Clock::time_point now) {
    std::vector<DebouncedChange> ready;
    std::unordered_set<std::string> blocked;
    for (auto it = pending_.begin(); it != pending_.end();) {
        const auto& paths = it->paths;
        const bool is_ready = now >= due(*it) && std::none_of(paths.begin(), paths.end(), [&](const std::string& p) {
            return blocked.contains(p);
        });
        if (!is_ready) {
            // Keeps each path's order: if a rename of a to b waits because b is busy, a later
            // change of a waits too, even when a is quiet.
            for (const auto& p : paths) blocked.insert(p);
            ++it;
            continue;
        }
        for (const auto& p : paths) {
            auto state = paths_.find(p);
            auto& queued = state->second.queued;
            // Unlinking comes before the move below, which takes the paths out of the element.
            queued.erase(std::find(queued.begin(), queued.end(), it));
            // Reported: the path's next change waits its own full time again.
            if (queued.empty()) paths_.erase(state);
        }
        // While overflowed, the change of everything is the only one held.
        overflowed_ = false;
        ready.push_back(std::move(*it));
        it = pending_.erase(it);
    }
    // Paths whose changes cancelled out are forgotten once quiet.
    std::erase_if(paths_, [&](const auto& entry) {
        return entry.second.queued.empty() && now - entry.second.last >= limits_.quiet;
    });
    return ready;
}

// Blocked changes count with their own time, so take_ready() may still return nothing at the
// moment given here.
std::optional<ChangeDebouncer::Clock::time_point> ChangeDebouncer::next_due() const {
    std::optional<Clock::time_point> next;
    for (const auto& pending : pending_) {
        const Clock::time_point at = due(pending);
        if (!next || at < *next) next = at;
    }
    return next;
}

}  // namespace quellorn::fs
