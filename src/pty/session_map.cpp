/*
 * Spreads the sessions over shards chosen by a hash of the id, each with its own reader-writer
 * lock, and counts live session threads under a separate mutex. Lookups share a shard's lock,
 * while insert and remove hold it alone. A pointer handed out by find or all keeps its session
 * alive after removal.
 */
#include "pty/session_map.hpp"

#include "pty/pty_session.hpp"

namespace quellorn::pty {

void SessionMap::insert(std::shared_ptr<PtySession> session) {
    Shard& shard = shard_of(session->id());
    std::unique_lock lock(shard.mutex);
    // An id already present keeps its first session, since emplace does not replace.
    shard.sessions.emplace(session->id(), std::move(session));
}

void SessionMap::remove(std::string_view id) {
    std::shared_ptr<PtySession> removed;  // released after the lock
    Shard& shard = shard_of(id);
    std::unique_lock lock(shard.mutex);
    auto it = shard.sessions.find(std::string(id));
    if (it == shard.sessions.end()) return;
    // Moved out first, because erase could otherwise run the session's destructor with the shard
    // locked.
    removed = std::move(it->second);
    shard.sessions.erase(it);
}

std::shared_ptr<PtySession> SessionMap::find(std::string_view id) const {
    const Shard& shard = shard_of(id);
    std::shared_lock lock(shard.mutex);
    auto it = shard.sessions.find(std::string(id));
    return it == shard.sessions.end() ? nullptr : it->second;
}

std::uint64_t SessionMap::count() const {
    std::uint64_t total = 0;
    // Not one snapshot: a session inserted into a shard already passed is missed.
    for (const Shard& shard : shards_) {
        std::shared_lock lock(shard.mutex);
        total += shard.sessions.size();
    }
    return total;
}

std::vector<std::shared_ptr<PtySession>> SessionMap::all() const {
    std::vector<std::shared_ptr<PtySession>> sessions;
    for (const Shard& shard : shards_) {
        std::shared_lock lock(shard.mutex);
        for (const auto& [id, session] : shard.sessions) sessions.push_back(session);
    }
    return sessions;
}

void SessionMap::thread_started() {
    std::lock_guard lock(threads_mutex_);
    ++live_threads_;
}

void SessionMap::thread_ended() {
    {
        std::lock_guard lock(threads_mutex_);
        --live_threads_;
    }
    threads_changed_.notify_all();
}

bool SessionMap::wait_for_threads(std::chrono::milliseconds timeout) {
    std::unique_lock lock(threads_mutex_);
    // The count is tested before waiting, so zero threads answer true at once.
    return threads_changed_.wait_for(lock, timeout, [&] { return live_threads_ == 0; });
}

}  // namespace quellorn::pty
