// Round trips of "ping" through the dispatcher inside the process: arguments
// parsed from JSON text, the serial executor, the wrapper, and the reply text.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>

#include "app/async_runtime.hpp"
#include "app/dispatcher.hpp"
#include "app/serial_executor.hpp"
#include "json/reader.hpp"

namespace {

using namespace quellorn;

class NullApp : public app::AppHandle {
public:
    std::expected<void, std::string> emit(std::string_view, std::string) override { return {}; }
    void present_main_window() override {}
    std::filesystem::path local_data_dir() const override { return {}; }
    std::filesystem::path config_dir() const override { return {}; }
};

void BM_PingRoundTrip(benchmark::State& state) {
    app::StateRegistry states;
    app::SerialExecutor serial;
    app::AsyncRuntime runtime(2, 2);
    app::Dispatcher dispatcher(app::command_table(), states, serial, runtime);
    serial.start();
    auto handle = std::make_shared<NullApp>();

    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;
    std::size_t bytes = 0;
    for (auto _ : state) {
        done = false;
        app::ReplyChannel reply([&](app::Reply r) {
            std::lock_guard lock(mutex);
            bytes += r.success_json.size();
            done = true;
            answered.notify_one();
        });
        dispatcher.invoke_handler(app::CommandCall{"ping", json::parse("{}").value(), handle, std::move(reply)});
        std::unique_lock lock(mutex);
        answered.wait(lock, [&] { return done; });
    }
    state.SetItemsProcessed(state.iterations());
    benchmark::DoNotOptimize(bytes);
    serial.stop();
}
BENCHMARK(BM_PingRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
