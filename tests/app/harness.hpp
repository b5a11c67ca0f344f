// Drives a dispatcher the way the host does: JSON text in, one reply out.
#pragma once

#include <chrono>
#include <future>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/app_handle.hpp"
#include "runtime/async_runtime.hpp"
#include "runtime/command_call.hpp"
#include "app/dispatcher.hpp"
#include "app/managed_state.hpp"
#include "app/serial_lanes.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"

namespace quellorn::testing {

// Records every event instead of sending it anywhere.
class RecordingApp : public runtime::AppHandle {
public:
    struct Event {
        std::string name;
        std::string payload;
    };

    // Takes the lock because commands emit from lane or runtime threads while the test thread
    // reads through events(). It reports success each time, so a command's path for a failed emit
    // is not exercised here.
    std::expected<void, std::string> emit(std::string_view event, std::string payload_json) override {
        std::lock_guard lock(mutex_);
        events_.push_back({std::string(event), std::move(payload_json)});
        return {};
    }
    void present_main_window() override {
        std::lock_guard lock(mutex_);
        ++presented_;
    }
    std::filesystem::path local_data_dir() const override { return data_dir; }
    std::filesystem::path config_dir() const override { return conf_dir; }

    // Hands back a copy made under the lock, so a test can walk the events while commands still
    // add to the list.
    std::vector<Event> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    int presented() const {
        std::lock_guard lock(mutex_);
        return presented_;
    }

    // Read without the lock, so set these before the first call is started.
    std::filesystem::path data_dir = "/nonexistent/data";
    std::filesystem::path conf_dir = "/nonexistent/config";

private:
    mutable std::mutex mutex_;
    std::vector<Event> events_;
    int presented_ = 0;
};

// A reply as the page would see it: the success text, or the failure value as text.
struct Answer {
    bool ok = false;
    std::string json;
    std::thread::id answered_on;  // the thread that sent the reply
};

// Member order matters: dispatcher_ holds on to states, lanes_ and runtime_, so it is declared
// after them, built last and destroyed first. The destructor body stops both sets of threads while
// all members still exist.
class DispatchHarness {
public:
    explicit DispatchHarness(std::span<const app::CommandEntry> table)
        : runtime_(2, 2), dispatcher_(table, states, lanes_, runtime_) {
        lanes_.start();
    }
    ~DispatchHarness() {
        lanes_.stop();
        runtime_.shutdown();
    }

    // Starts a call; the future holds its answer. `handled` says whether the name was a command.
    std::future<Answer> start(std::string name, std::string args_json, bool* handled = nullptr) {
        auto parsed = json::parse(args_json);
        // Text that does not parse is passed on as a default json::Value instead of failing here,
        // so a typing slip in a test's arguments shows up as an argument error from the command.
        runtime::CallArguments args = parsed ? runtime::CallArguments(std::move(*parsed)) : runtime::CallArguments(json::Value());
        return start_with(std::move(name), std::move(args), handled);
    }

    std::future<Answer> start_with(std::string name, runtime::CallArguments args, bool* handled = nullptr) {
        // The reply callback shares ownership of the promise. If the channel is dropped without a
        // reply, the last owner goes with it and get() throws std::future_error, which is how a
        // test sees that nobody answered.
        auto promise = std::make_shared<std::promise<Answer>>();
        auto future = promise->get_future();
        runtime::ReplyChannel reply([promise](runtime::Reply r) {
            // Read inside the callback, so it names the thread that replies and not the one that
            // started the call.
            const auto here = std::this_thread::get_id();
            promise->set_value(r.ok ? Answer{true, std::move(r.success_json), here}
                                    : Answer{false, json::to_string(r.failure), here});
        });
        bool found = dispatcher_.invoke_handler(runtime::CommandCall{std::move(name), std::move(args), app, std::move(reply)});
        if (handled) *handled = found;
        return future;
    }

    // Blocks until the reply arrives; for a name that is no command it throws std::future_error
    // instead of returning.
    Answer call(std::string name, std::string args_json = "{}") {
        auto f = start(std::move(name), std::move(args_json));
        return f.get();
    }

    app::StateRegistry states;
    std::shared_ptr<RecordingApp> app = std::make_shared<RecordingApp>();

private:
    app::SerialLanes lanes_;
    runtime::AsyncRuntime runtime_;
    app::Dispatcher dispatcher_;
};

}  // namespace quellorn::testing
