// A callback that runs exactly once: when it is run, or else when its last copy
// goes away. A receipt for something handed on (an event on its way to the page)
// that must be settled also when the thing is dropped on the way, so that an
// account kept on it never stays open.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace quellorn::util {

class OnceCallback {
public:
    OnceCallback() = default;
    explicit OnceCallback(std::function<void()> callback) : state_(std::make_shared<State>(std::move(callback))) {}

    // Runs the callback unless it ran already; copies share the one run.
    void run() const {
        if (state_) state_->run();
    }

private:
    struct State {
        explicit State(std::function<void()> callback) : callback(std::move(callback)) {}
        State(const State&) = delete;
        State& operator=(const State&) = delete;
        ~State() { run(); }
        void run() {
            if (!ran.exchange(true) && callback) callback();
        }
        std::function<void()> callback;
        std::atomic<bool> ran{false};
    };

    std::shared_ptr<State> state_;
};

}  // namespace quellorn::util
