// Runs the synchronous commands off the window's thread in serial lanes: the
// commands of one lane run one at a time in the order they arrived, while
// different lanes run side by side, so that a long listing in one area never
// holds up a keystroke into a terminal, a ping or another area's command.
//
// A lane is named by a text (an area, or an area and a session); it exists only
// while it has work. Each lane with work has a thread to itself: threads are
// shared between lanes over time and started as more lanes are busy at once, up
// to a bound beyond which lanes wait for a free thread. Work posted before
// start() waits: commands are served only once setup has returned.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace quellorn::app {

class SerialLanes {
public:
    static constexpr std::size_t kDefaultMaxThreads = 32;

    explicit SerialLanes(std::size_t max_threads = kDefaultMaxThreads);
    ~SerialLanes();
    SerialLanes(const SerialLanes&) = delete;
    SerialLanes& operator=(const SerialLanes&) = delete;

    // Runs `work` after everything posted to `lane` before it.
    void post(std::string lane, std::move_only_function<void()> work);
    void start();
    // Finishes the work already queued, then stops the threads.
    void stop();

    // Threads started so far (they stay until stop()).
    std::size_t thread_count() const;

private:
    struct Lane {
        std::deque<std::move_only_function<void()>> queue;
        bool scheduled = false;  // waiting for a thread or running on one
    };

    void start_threads_locked();
    void loop();

    std::size_t max_threads_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::unordered_map<std::string, Lane> lanes_;
    std::deque<std::string> ready_;  // lanes with work and no thread yet
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;  // threads waiting for a ready lane
    bool started_ = false;
    bool stopping_ = false;
};

}  // namespace quellorn::app
