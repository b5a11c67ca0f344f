// Terminal output throughput and the cost of held sessions.
//
// Throughput: one session prints a 200 MB text file (random bytes in Base64)
// with output processing off; the pool carries it through the reader, the
// flusher and the program's event sink (lossy UTF-8, JSON string) to an
// application handle that only counts. The reference is a minimal reader of a
// bare pty running the same command in the same run. The figure to watch is the
// ratio of the two times. The flow-controlled variant runs the same with the
// page's side of flow control played by a thread that acknowledges every batch
// as it arrives, so the cost of the protocol shows against the plain run.
//
// Sessions: the default limit's worth of idle shells, held at once, with the
// program's resident memory and thread count before and after.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <vector>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "app/events/app_pty_event_sink.hpp"
#include "runtime/app_handle.hpp"
#include "pty/pty_pool.hpp"

namespace {

using namespace quellorn;

constexpr std::size_t kRawBytes = 150 * 1000 * 1000;  // 200 MB once encoded

std::filesystem::path text_file() {
    static const std::filesystem::path path = [] {
        const auto file = std::filesystem::temp_directory_path() / "quellorn-pty-bench.txt";
        if (std::filesystem::exists(file) && std::filesystem::file_size(file) >= kRawBytes * 4 / 3) return file;
        static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::mt19937_64 random(42);
        std::ofstream out(file, std::ios::binary);
        std::string line(76, ' ');
        for (std::size_t written = 0; written < kRawBytes * 4 / 3; written += line.size() + 1) {
            for (auto& c : line) c = kAlphabet[random() & 63];
            out << line << '\n';
        }
        return file;
    }();
    return path;
}

std::string command_for(const std::filesystem::path& file) { return "stty raw -echo; cat '" + file.string() + "'"; }

// The UTF-16 length of the text a JSON string literal stands for, as the page
// measures it after parsing.
std::uint64_t utf16_length_of_literal(std::string_view literal) {
    std::uint64_t units = 0;
    for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
        const auto c = static_cast<unsigned char>(literal[i]);
        if (c == '\\') {
            i += literal[i + 1] == 'u' ? 5 : 1;
            ++units;
            continue;
        }
        units += ((c & 0xC0) != 0x80 ? 1 : 0) + (c >= 0xF0 ? 1 : 0);
    }
    return units;
}

// Counts what reaches the page and wakes the bench when the session has ended
// and its last byte arrived. With acknowledgements on, each batch is queued
// for the page thread, which measures and acknowledges it.
class CountingApp : public runtime::AppHandle {
public:
    explicit CountingApp(bool acknowledge = false) : acknowledge_(acknowledge) {}

    std::expected<void, std::string> emit(std::string_view event, std::string payload) override {
        std::lock_guard lock(mutex_);
        if (event.starts_with("pty:data:")) {
            bytes_ += payload.size() - 2;  // the string's quotes
            if (acknowledge_) unacknowledged_.push_back(std::move(payload));
        }
        if (event.starts_with("pty:exit:")) exited_ = true;
        changed_.notify_all();
        return {};
    }

    // The page: acknowledges each batch of session `id` until the session has ended.
    void run_page(pty::PtyPool& pool, const std::string& id) {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return exited_ || !unacknowledged_.empty(); });
            if (unacknowledged_.empty()) return;
            const std::string batch = std::move(unacknowledged_.front());
            unacknowledged_.pop_front();
            lock.unlock();
            (void)pool.acknowledge(id, utf16_length_of_literal(batch));
            lock.lock();
        }
    }
    void present_main_window() override {}
    std::filesystem::path local_data_dir() const override { return {}; }
    std::filesystem::path config_dir() const override { return {}; }

    void wait_for(std::size_t bytes) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return exited_ && bytes_ >= bytes; });
    }
    std::size_t bytes() {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

private:
    const bool acknowledge_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t bytes_ = 0;
    bool exited_ = false;
    std::deque<std::string> unacknowledged_;  // the batches' JSON text
};

// Seconds for the pool to carry `file` from a child to the event sink.
double pool_run(const std::filesystem::path& file, std::size_t size, bool flow_control) {
    auto app = std::make_shared<CountingApp>(flow_control);
    pty::PtyPool pool(std::make_shared<app::AppPtyEventSink>(app), 64);
    const auto start = std::chrono::steady_clock::now();
    pty::SpawnOpts opts{"bench", "/bin/sh", {"-c", command_for(file)}, "/", {}, 80, 24};
    opts.flow_control = flow_control;
    auto id = pool.spawn(opts);
    if (!id) return -1;
    std::thread page;
    if (flow_control) page = std::thread([&] { app->run_page(pool, *id); });
    app->wait_for(size);
    if (page.joinable()) page.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The reference: a blocking read loop on a bare pty running the same command, nothing else.
double bare_run(const std::filesystem::path& file, std::size_t size) {
    std::string buffer(65536, '\0');
    const auto start = std::chrono::steady_clock::now();
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", command_for(file).c_str(), nullptr);
        ::_exit(127);
    }
    std::size_t total = 0;
    for (;;) {
        const ssize_t n = ::read(master, buffer.data(), buffer.size());
        if (n > 0) total += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR) continue;
        else break;
    }
    ::close(master);
    ::waitpid(pid, nullptr, 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return total < size ? -1 : seconds;
}

// Runs the two side by side, alternately, and reports the median of the
// per-pair time ratios: the load of the machine changes between runs, not
// within a pair.
void pool_versus_bare_pty(benchmark::State& state, bool flow_control) {
    const auto file = text_file();
    const std::size_t size = std::filesystem::file_size(file);
    std::vector<double> ratios, pool_times, bare_times;
    for (auto _ : state) {
        const double bare = bare_run(file, size);
        const double pool = pool_run(file, size, flow_control);
        if (bare <= 0 || pool <= 0) {
            state.SkipWithError("a run failed");
            return;
        }
        bare_times.push_back(bare);
        pool_times.push_back(pool);
        ratios.push_back(pool / bare);
        state.SetIterationTime(pool);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["MB"] = static_cast<double>(size) / 1e6;
    state.counters["pool_MB_per_s"] = static_cast<double>(size) / 1e6 / median(pool_times);
    state.counters["bare_MB_per_s"] = static_cast<double>(size) / 1e6 / median(bare_times);
    state.counters["time_ratio_median"] = median(ratios);
}

void BM_PoolVersusBarePty(benchmark::State& state) { pool_versus_bare_pty(state, false); }
void BM_FlowControlledPoolVersusBarePty(benchmark::State& state) { pool_versus_bare_pty(state, true); }

long status_field(const char* name) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name, 0) == 0) return std::stol(line.substr(std::string(name).size()));
    return -1;
}

void BM_HeldSessionsAtDefaultLimit(benchmark::State& state) {
    for (auto _ : state) {
        auto app = std::make_shared<CountingApp>();
        const long rss_before = status_field("VmRSS:");
        const long threads_before = status_field("Threads:");
        pty::PtyPool pool(std::make_shared<app::AppPtyEventSink>(app), pty::kDefaultPtyLimit);
        std::uint64_t held = 0;
        for (;;) {
            auto id = pool.spawn(pty::SpawnOpts{"bench", "/bin/sh", {}, "/", {}, 80, 24});
            if (!id) break;
            ++held;
        }
        // Let every shell print its prompt.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        state.counters["sessions"] = static_cast<double>(held);
        state.counters["rss_kib_added"] = static_cast<double>(status_field("VmRSS:") - rss_before);
        state.counters["rss_kib_per_session"] =
            held ? static_cast<double>(status_field("VmRSS:") - rss_before) / static_cast<double>(held) : 0;
        state.counters["threads_added"] = static_cast<double>(status_field("Threads:") - threads_before);
    }
}

}  // namespace

BENCHMARK(BM_PoolVersusBarePty)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlowControlledPoolVersusBarePty)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeldSessionsAtDefaultLimit)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
