// Runs the synchronous commands one at a time, in the order they arrived, on one
// thread of their own, so that a long read never freezes the window. Work posted
// before start() waits: commands are served only once setup has returned.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quellorn::app {

class SerialExecutor {
public:
    SerialExecutor() = default;
    ~SerialExecutor();
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    void post(std::move_only_function<void()> work);
    void start();
    // Finishes the work already queued, then stops the thread.
    void stop();

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::move_only_function<void()>> queue_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace quellorn::app
