/*
 * Work passes through one mutex-guarded queue to one thread, which takes an item under the lock
 * and runs it after releasing it, so that running work may itself post.
 */
#include "app/serial_executor.hpp"

#include <pthread.h>

namespace quellorn::app {

SerialExecutor::~SerialExecutor() { stop(); }

void SerialExecutor::post(std::move_only_function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void SerialExecutor::start() {
    std::lock_guard lock(mutex_);
    // Assigning over a thread that is still joinable would terminate the process.
    if (running_ || stopping_) return;
    running_ = true;
    thread_ = std::thread([this] { loop(); });
}

void SerialExecutor::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void SerialExecutor::loop() {
    pthread_setname_np(pthread_self(), "sync-commands");
    for (;;) {
        std::move_only_function<void()> work;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Stopping alone does not return: with three items queued at stop(), all three run
            // first.
            if (queue_.empty()) return;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
    }
}

}  // namespace quellorn::app
