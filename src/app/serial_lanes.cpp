#include "app/serial_lanes.hpp"

#include <pthread.h>

#include <algorithm>

namespace quellorn::app {

SerialLanes::SerialLanes(std::size_t max_threads) : max_threads_(std::max<std::size_t>(1, max_threads)) {}

SerialLanes::~SerialLanes() { stop(); }

void SerialLanes::post(std::string lane, std::move_only_function<void()> work) {
    std::lock_guard lock(mutex_);
    Lane& target = lanes_[lane];
    target.queue.push_back(std::move(work));
    if (target.scheduled) return;  // its thread takes the work in turn
    target.scheduled = true;
    ready_.push_back(std::move(lane));
    start_threads_locked();
    wake_.notify_one();
}

void SerialLanes::start() {
    std::lock_guard lock(mutex_);
    if (started_ || stopping_) return;
    started_ = true;
    start_threads_locked();
    wake_.notify_all();
}

void SerialLanes::stop() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        wake_.notify_all();
        threads.swap(threads_);
    }
    for (auto& thread : threads)
        if (thread.joinable()) thread.join();
}

std::size_t SerialLanes::thread_count() const {
    std::lock_guard lock(mutex_);
    return threads_.size();
}

// Every ready lane needs a thread of its own: one that waits, or a new one.
void SerialLanes::start_threads_locked() {
    if (!started_ || stopping_) return;
    while (ready_.size() > idle_ && threads_.size() < max_threads_) {
        ++idle_;  // counted before it runs, so that the next post does not start another for the same lane
        threads_.emplace_back([this] { loop(); });
    }
}

void SerialLanes::loop() {
    pthread_setname_np(pthread_self(), "sync-commands");
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || (started_ && !ready_.empty()); });
        if (ready_.empty()) {  // stopping, and nothing is left to start
            --idle_;
            return;
        }
        --idle_;
        const std::string name = std::move(ready_.front());
        ready_.pop_front();
        // The map's nodes stay put while others are added, and only this thread
        // removes the lane it runs.
        Lane& lane = lanes_.find(name)->second;
        while (!lane.queue.empty()) {
            auto work = std::move(lane.queue.front());
            lane.queue.pop_front();
            lock.unlock();
            work();
            work = nullptr;  // what the work held goes before the lock is taken again
            lock.lock();
        }
        lanes_.erase(name);
        ++idle_;
    }
}

}  // namespace quellorn::app
