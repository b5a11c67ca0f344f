// Round trips of "ping" through the dispatcher inside the process: arguments
// parsed from JSON text, the serial lane, the bound body, and the reply text.
// The floor beside it: the same hand-over to one waiting thread and back, with
// nothing done there, so that the ratio of the two is what dispatch costs.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "runtime/async_runtime.hpp"
#include "app/dispatcher.hpp"
#include "app/serial_lanes.hpp"
#include "json/reader.hpp"

namespace {

using namespace quellorn;

// Measures two round trips: a "ping" command sent through the dispatcher, and a bare hand-over of
// a function object to one waiting thread. In both, the benchmark thread submits work and then
// waits on a condition variable until a callback sets a flag under the shared mutex. One request
// is in flight at a time, so the figures show latency and not parallel throughput. The app handle
// passed with the command does nothing.
class NullApp : public runtime::AppHandle {
public:
    std::expected<void, std::string> emit(std::string_view, std::string) override { return {}; }
    void present_main_window() override {}
    std::filesystem::path local_data_dir() const override { return {}; }
    std::filesystem::path config_dir() const override { return {}; }
};

void BM_PingRoundTrip(benchmark::State& state) {
    app::StateRegistry states;
    app::SerialLanes lanes;
    runtime::AsyncRuntime runtime(2, 2);
    app::Dispatcher dispatcher(app::command_table(), states, lanes, runtime);
    lanes.start();
    auto handle = std::make_shared<NullApp>();

    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::size_t bytes = 0;
    for (auto _ : state) {
        done = false;
        runtime::ReplyChannel reply([&](runtime::Reply r) {
            std::lock_guard lock(mutex);
            bytes += r.success_json.size();
            done = true;
            answered.notify_one();
        });
        dispatcher.invoke_handler(runtime::CommandCall{"ping", json::parse("{}").value(), handle, std::move(reply)});
        std::unique_lock lock(mutex);
        answered.wait(lock, [&] { return done; });
    }
    state.SetItemsProcessed(state.iterations());
    benchmark::DoNotOptimize(bytes);
    lanes.stop();
}
BENCHMARK(BM_PingRoundTrip)->UseRealTime();

void BM_BareThreadHandOver(benchmark::State& state) {
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<std::function<void()>> work;
    bool stopping = false;
    std::thread worker([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || work.has_value(); });
            if (stopping) return;
            auto job = std::move(*work);
            // Moving the function out leaves the optional engaged, so without this reset the wait
            // would pass again at once and an emptied function would be called.
            work.reset();
            // The job locks the same mutex to post its answer, so running it with the lock held
            // would deadlock.
            lock.unlock();
            job();
            lock.lock();
        }
    });

    std::condition_variable answered;
    bool done = false;
    for (auto _ : state) {
        {
            std::lock_guard lock(mutex);
            done = false;
            work = [&] {
                std::lock_guard answer_lock(mutex);
                done = true;
                answered.notify_one();
            };
        }
        wake.notify_one();
        std::unique_lock lock(mutex);
        answered.wait(lock, [&] { return done; });
    }
    state.SetItemsProcessed(state.iterations());
    {
        std::lock_guard lock(mutex);
        // Set under the mutex so the change cannot fall between the worker's check of the
        // predicate and its sleep, which would lose the wake-up.
        stopping = true;
    }
    wake.notify_one();
    worker.join();
}
// Wall time is used because the work runs on another thread while this one waits, and its own CPU
// time would leave that out.
BENCHMARK(BM_BareThreadHandOver)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
