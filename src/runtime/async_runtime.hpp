// The runtime of the asynchronous commands: a pool of worker threads for the
// commands themselves and a larger pool for the blocking calls they make
// (libgit2, child processes, file walks), so a slow call never starves the others.
#pragma once

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <cstddef>
#include <utility>

namespace quellorn::runtime {

class AsyncRuntime {
public:
    AsyncRuntime(std::size_t workers, std::size_t blocking) : workers_(workers), blocking_(blocking) {}
    ~AsyncRuntime() { shutdown(); }
    AsyncRuntime(const AsyncRuntime&) = delete;
    AsyncRuntime& operator=(const AsyncRuntime&) = delete;

    template <class F>
    void spawn(F&& task) {
        asio::post(workers_, std::forward<F>(task));
    }
    template <class F>
    void spawn_blocking(F&& work) {
        asio::post(blocking_, std::forward<F>(work));
    }

    asio::thread_pool& workers() { return workers_; }
    asio::thread_pool& blocking() { return blocking_; }

    // Waits for the work in flight to end.
    void shutdown() {
        workers_.join();
        blocking_.join();
    }

private:
    asio::thread_pool workers_;
    asio::thread_pool blocking_;
};

}  // namespace quellorn::runtime
