// The pool's sessions by id, split into shards so that looking a session up for
// input never waits on another shard's removal. Shared with every exit watcher,
// which removes its own session, and counting the session threads still alive so
// that the pool's end can wait for them.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quellorn::pty {

class PtySession;

class SessionMap {
public:
    static constexpr std::size_t kShards = 16;

    void insert(std::shared_ptr<PtySession> session);
    void remove(std::string_view id);
    std::shared_ptr<PtySession> find(std::string_view id) const;
    // Shard by shard, each under its own read lock.
    std::uint64_t count() const;
    std::vector<std::shared_ptr<PtySession>> all() const;

    // Session threads: one more before it starts, one less when it ends.
    void thread_started();
    void thread_ended();
    // True when every session thread ended before `timeout`.
    bool wait_for_threads(std::chrono::milliseconds timeout);

private:
    struct Shard {
        mutable std::shared_mutex mutex;
        std::unordered_map<std::string, std::shared_ptr<PtySession>> sessions;
    };
    Shard& shard_of(std::string_view id) { return shards_[std::hash<std::string_view>{}(id) % kShards]; }
    const Shard& shard_of(std::string_view id) const {
        return shards_[std::hash<std::string_view>{}(id) % kShards];
    }

    std::array<Shard, kShards> shards_;

    std::mutex threads_mutex_;
    std::condition_variable threads_changed_;
    std::size_t live_threads_ = 0;
};

}  // namespace quellorn::pty
