// Writes a corpus of 100,000 text files (about 1.05 GB) into a temporary folder
// and searches it three ways in turn, round after round: bare `rg --json` with
// the arguments rg_search gives it (its output read and thrown away), rg_search
// from the call to its done event, and the in-process search (ripgrep out of
// reach) from the call to its done event. Prints the medians and the ratios.
// Usage: search_bench [files] [rounds] [folder for the corpus]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "fs/hive_roots.hpp"
#include "runtime/app_handle.hpp"
#include "runtime/async_runtime.hpp"
#include "search/active_searches.hpp"
#include "search/commands.hpp"
#include "search/rg_process.hpp"
#include "util/child_process.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Counts hits and wakes the waiter at the done event.
class CountingApp : public quellorn::runtime::AppHandle {
public:
    // The lock guards the count and the flag against a waiter on another thread. Only the done
    // event notifies, so hits cost an increment and wake nobody.
    std::expected<void, std::string> emit(std::string_view event, std::string payload) override {
        std::lock_guard lock(mutex_);
        if (event.starts_with("rg:hit:")) ++hits_;
        if (event.starts_with("rg:done:")) {
            done_ = true;
            last_done_ = std::move(payload);
            changed_.notify_all();
        }
        return {};
    }
    void present_main_window() override {}
    std::filesystem::path local_data_dir() const override { return "/nonexistent"; }
    std::filesystem::path config_dir() const override { return "/nonexistent"; }

    // Has to run before each search starts. A done flag left over from the previous search would
    // let wait_done return at once with an unfinished count.
    void reset() {
        std::lock_guard lock(mutex_);
        hits_ = 0;
        done_ = false;
    }
    std::size_t wait_done() {
        std::unique_lock lock(mutex_);
        // The predicate also covers a search that finishes before the wait begins: the flag is
        // already set, so the missed notification does no harm.
        changed_.wait(lock, [&] { return done_; });
        return hits_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t hits_ = 0;
    bool done_ = false;
    std::string last_done_;
};

// Lines of source-like text; every fourth file also holds the word searched for.
std::uint64_t generate_corpus(const std::string& root, int files) {
    // Built once and shared by all files. Whole lines are added until the block reaches 10,400
    // bytes, so it ends slightly above that, and 100,000 copies make the 1.05 GB.
    std::string block;
    for (int i = 0; block.size() < 10'400; ++i)
        block += "    const value" + std::to_string(i) + " = compute(input, " + std::to_string(i * 7) + "); // keep going\n";
    std::uint64_t bytes = 0;
    for (int f = 0; f < files; ++f) {
        const std::string dir = root + "/pkg" + std::to_string(f / 1000);
        // Files come in rising order, so the first of each thousand creates the folder for the
        // rest: file 2000 makes pkg2, and file 2345 is then written into it.
        if (f % 1000 == 0) std::filesystem::create_directories(dir);
        std::string text = block;
        // The block itself never contains the word, so 100,000 files hold exactly 25,000 matches.
        // Each sits on the last line, behind the whole block.
        if (f % 4 == 0) text += "    return needle(value" + std::to_string(f) + ");\n";
        const int fd = ::open((dir + "/file" + std::to_string(f) + ".ts").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // A short write counts as a failure too, since a truncated file would change both the
        // corpus size and possibly the number of matches.
        if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            std::fprintf(stderr, "cannot write the corpus\n");
            std::exit(1);
        }
        ::close(fd);
        bytes += text.size();
    }
    return bytes;
}

// Bare ripgrep with the same argument vector, its JSON read to the end.
std::size_t run_bare_rg(const std::filesystem::path& rg, const std::vector<std::string>& args) {
    quellorn::util::ChildSpec spec{rg.string(), args, {}, {}};
    spec.stdin_stream = quellorn::util::ChildStream::Null;
    // With stderr discarded, stdout is the one pipe to drain; an unread second pipe could fill up
    // and stall the child.
    spec.stderr_stream = quellorn::util::ChildStream::Null;
    auto child = quellorn::util::ChildProcess::spawn(spec);
    if (!child) std::exit(1);
    quellorn::util::UniqueFd out = (*child)->take_stdout();
    std::vector<char> buffer(65536);
    std::size_t lines = 0;
    // Reads until end of stream before the wait, as rg could not exit while blocked on a full
    // pipe. The newline count covers every JSON message, including those that open and close a
    // file, so it is higher than the number of matches.
    for (ssize_t n; (n = ::read(out.get(), buffer.data(), buffer.size())) > 0;)
        lines += static_cast<std::size_t>(std::count(buffer.begin(), buffer.begin() + n, '\n'));
    (void)(*child)->wait();
    return lines;
}

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// Sorts its own copy and needs at least one value. Three rounds give the middle one, and an even
// count gives the upper of the two in the middle.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    namespace search = quellorn::search;
    const int files = argc > 1 ? std::atoi(argv[1]) : 100'000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::string base = argc > 3 ? argv[3] : std::filesystem::temp_directory_path().string();
    std::string pattern = base + "/quellorn-search-bench-XXXXXX";
    if (!::mkdtemp(pattern.data())) return 1;
    // mkdtemp has replaced the X's in place by now. Resolving links here means the registered root
    // and the searched root are the same real path.
    const std::string top = std::filesystem::canonical(pattern).string();
    const std::string root = top + "/corpus";
    const std::string no_rg = top + "/no-rg";
    std::filesystem::create_directories(no_rg);
    std::printf("writing %d files under %s ...\n", files, root.c_str());
    const std::uint64_t bytes = generate_corpus(root, files);

    quellorn::fs::HiveRoots roots;
    if (!roots.register_root("bench", root)) return 1;
    quellorn::runtime::AsyncRuntime runtime(2, 4);
    auto app = std::make_shared<CountingApp>();
    auto with_rg = std::make_shared<search::ActiveSearches>(search::RgLookup{std::filesystem::path(QUELLORN_BIN_DIR), {}});
    // This lookup points at the empty folder made above, so no rg turns up there and the search
    // falls back to the in-process one.
    auto without_rg = std::make_shared<search::ActiveSearches>(search::RgLookup{std::filesystem::path(no_rg), {}});
    // The bare runs use the very binary that the with_rg searches look up, so the two differ only
    // in what surrounds it.
    auto rg = search::locate_rg_binary(with_rg->rg_lookup());
    if (!rg) {
        std::fprintf(stderr, "no rg beside the program in %s\n", QUELLORN_BIN_DIR);
        return 1;
    }

    search::RgOpts opts;
    // One id can serve every search because they never overlap: each is waited for until its done
    // event before the next begins.
    opts.search_id.value = "bench";
    opts.pattern = "needle";
    opts.root = root;
    auto timed_search = [&](const std::shared_ptr<search::ActiveSearches>& searches, std::size_t& hits) {
        app->reset();
        const auto start = Clock::now();
        // A search that is refused ends the program here instead of going on to wait for a done
        // event.
        if (!search::rg_search(opts, roots, search::SearchServices{searches, app, runtime})) std::exit(1);
        hits = app->wait_done();
        return ms_since(start);
    };

    std::vector<double> bare, through, fallback;
    // These are overwritten in every round, so the report shows the counts of the last one.
    std::size_t bare_lines = 0, rg_hits = 0, fallback_hits = 0;
    // The bound is inclusive because of the extra round: 3 rounds run four times, and only rounds
    // 1 to 3 are kept.
    for (int round = 0; round <= rounds; ++round) {  // round 0 warms the page cache
        auto start = Clock::now();
        bare_lines = run_bare_rg(*rg, search::rg_arguments(opts, root));
        const double b = ms_since(start);
        const double t = timed_search(with_rg, rg_hits);
        const double f = timed_search(without_rg, fallback_hits);
        if (round == 0) continue;
        bare.push_back(b);
        through.push_back(t);
        fallback.push_back(f);
    }

    const double bare_ms = median(bare), rg_ms = median(through), fallback_ms = median(fallback);
    std::printf("corpus: %d files, %.2f GB; %zu hits by rg_search, %zu by the in-process search, %zu JSON lines from bare rg\n",
                files, static_cast<double>(bytes) / 1e9, rg_hits, fallback_hits, bare_lines);
    std::printf("median of %d rounds after a warm-up round, the three taken in turn each round\n\n", rounds);
    std::printf("%-44s %10s %10s %10s\n", "search", "ms", "x bare rg", "x rg_search");
    std::printf("%-44s %10.0f %10.2f %10s\n", "bare rg --json (same arguments)", bare_ms, 1.0, "");
    std::printf("%-44s %10.0f %10.2f %10.2f\n", "rg_search, call to done event", rg_ms, rg_ms / bare_ms, 1.0);
    std::printf("%-44s %10.0f %10.2f %10.2f\n", "in-process search, call to done event", fallback_ms, fallback_ms / bare_ms,
                fallback_ms / rg_ms);
    // Searches are stopped before the runtime they were given shuts down, and the corpus goes
    // last, when nothing should still be reading it. Removing top takes the empty no-rg folder
    // along.
    with_rg->stop_all();
    without_rg->stop_all();
    runtime.shutdown();
    std::filesystem::remove_all(top);
    return 0;
}
