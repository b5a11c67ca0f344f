#include "fs/change_debouncer.hpp"

#include <algorithm>
#include <unordered_set>

namespace quellorn::fs {

void ChangeDebouncer::touch(const std::string& path, Clock::time_point at) {
    auto& state = paths_[path];
    state.last = std::max(state.last, at);
}

void ChangeDebouncer::push(FsChangeKind kind, std::vector<std::string> paths) {
    for (const auto& p : paths) ++paths_[p].waiting;
    pending_.push_back({kind, std::move(paths)});
}

void ChangeDebouncer::add(FsChangeKind kind, const std::string& path, Clock::time_point at) {
    touch(path, at);
    PathState& state = paths_[path];
    switch (kind) {
        case FsChangeKind::Create:
            if (state.created) return;
            state.created = true;
            break;
        case FsChangeKind::Modify:
            if (state.created || state.modified) return;
            state.modified = true;
            break;
        case FsChangeKind::Other:
            if (state.created || state.other) return;
            state.other = true;
            break;
        case FsChangeKind::Remove:
        case FsChangeKind::Rename:
            // What follows is news about a different file of the same name.
            state.created = state.modified = state.other = false;
            break;
    }
    push(kind, {path});
}

void ChangeDebouncer::add_rename(const std::string& from, const std::string& to, Clock::time_point at) {
    touch(from, at);
    touch(to, at);
    for (const auto* p : {&from, &to}) {
        PathState& state = paths_[*p];
        state.created = state.modified = state.other = false;
    }
    push(FsChangeKind::Rename, {from, to});
}

std::vector<DebouncedChange> ChangeDebouncer::take_ready(Clock::time_point now) {
    std::vector<DebouncedChange> ready;
    std::unordered_set<std::string> blocked;
    std::deque<DebouncedChange> waiting;
    for (auto& change : pending_) {
        bool is_ready = std::all_of(change.paths.begin(), change.paths.end(), [&](const std::string& p) {
            return !blocked.contains(p) && now - paths_[p].last >= quiet_;
        });
        if (is_ready) {
            for (const auto& p : change.paths) {
                auto it = paths_.find(p);
                if (--it->second.waiting == 0) paths_.erase(it);
            }
            ready.push_back(std::move(change));
        } else {
            for (const auto& p : change.paths) blocked.insert(p);
            waiting.push_back(std::move(change));
        }
    }
    pending_ = std::move(waiting);
    return ready;
}

std::optional<ChangeDebouncer::Clock::time_point> ChangeDebouncer::next_due() const {
    std::optional<Clock::time_point> due;
    for (const auto& change : pending_) {
        Clock::time_point latest{};
        for (const auto& p : change.paths) latest = std::max(latest, paths_.at(p).last);
        if (!due || latest + quiet_ < *due) due = latest + quiet_;
    }
    return due;
}

}  // namespace quellorn::fs
