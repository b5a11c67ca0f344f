// Runs text searches the way rg_search does, on a real runtime, against a hive
// in a temporary folder, and records every event the page would receive.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fs/hive_roots.hpp"
#include "runtime/async_runtime.hpp"
#include "search/active_searches.hpp"
#include "search/commands.hpp"
#include "support/temp_files.hpp"

namespace quellorn::testing {

struct SearchEvent {
    std::string name;
    std::string payload;
    friend bool operator==(const SearchEvent&, const SearchEvent&) = default;
};

inline void PrintTo(const SearchEvent& e, std::ostream* out) { *out << e.name << " " << e.payload; }

// The children of this process that still exist, reaped or not ("Z" for a zombie).
inline std::vector<std::string> child_processes() {
    std::vector<std::string> children;
    const std::string me = std::to_string(::getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state, ppid;
        rest >> state >> ppid;
        if (ppid == me) children.push_back(line.substr(line.find('(') + 1, close - line.find('(') - 1) + ":" + state);
    }
    return children;
}

// Records events, and what was still running when each "rg:done:" went out.
class SearchEvents : public runtime::AppHandle {
public:
    std::expected<void, std::string> emit(std::string_view event, std::string payload_json) override {
        if (event.starts_with("rg:hit:")) wait_at_gate();
        std::vector<std::string> children;
        if (event.starts_with("rg:done:")) children = child_processes();
        std::lock_guard lock(mutex_);
        events_.push_back({std::string(event), std::move(payload_json)});
        if (event.starts_with("rg:done:")) {
            children_at_done_.push_back(std::move(children));
            ++done_counts_[std::string(event.substr(std::string_view("rg:done:").size()))];
        }
        changed_.notify_all();
        return {};
    }
    void present_main_window() override {}
    std::filesystem::path local_data_dir() const override { return "/nonexistent"; }
    std::filesystem::path config_dir() const override { return "/nonexistent"; }

    // Waits for `count` done events of `id`; a search that never ends fails the
    // test after a minute instead of hanging it.
    std::vector<SearchEvent> wait_done(const std::string& id, std::size_t count = 1) {
        std::unique_lock lock(mutex_);
        const bool ended = changed_.wait_for(lock, std::chrono::minutes(1), [&] { return done_count(id) >= count; });
        EXPECT_TRUE(ended) << "search " << id << " sent no rg:done:";
        return of_locked(id);
    }

    // Holds the next hit's delivery (and with it the search that sends it) until
    // open_gate(); wait_at_closed_gate() returns once a hit is held there.
    void close_gate() {
        std::lock_guard lock(mutex_);
        gate_closed_ = true;
    }
    void wait_at_closed_gate() {
        std::unique_lock lock(mutex_);
        const bool held = changed_.wait_for(lock, std::chrono::minutes(1), [&] { return waiting_at_gate_; });
        EXPECT_TRUE(held) << "no hit reached the gate";
    }
    void open_gate() {
        std::lock_guard lock(mutex_);
        gate_closed_ = false;
        changed_.notify_all();
    }

    // The events of one search, in order.
    std::vector<SearchEvent> of(const std::string& id) const {
        std::lock_guard lock(mutex_);
        return of_locked(id);
    }
    std::vector<SearchEvent> all() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<std::vector<std::string>> children_at_done() const {
        std::lock_guard lock(mutex_);
        return children_at_done_;
    }

private:
    std::vector<SearchEvent> of_locked(const std::string& id) const {
        std::vector<SearchEvent> out;
        for (const auto& e : events_)
            if (e.name.ends_with(":" + id) && e.name.substr(0, e.name.size() - id.size()).starts_with("rg:")) out.push_back(e);
        return out;
    }
    void wait_at_gate() {
        std::unique_lock lock(mutex_);
        if (!gate_closed_) return;
        waiting_at_gate_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !gate_closed_; });
        waiting_at_gate_ = false;
    }

    // Kept as events arrive: a waiter wakes at every hit, and counting over all
    // events each time made a search of 100,000 hits quadratic.
    std::size_t done_count(const std::string& id) const {
        const auto it = done_counts_.find(id);
        return it == done_counts_.end() ? 0 : it->second;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<SearchEvent> events_;
    std::vector<std::vector<std::string>> children_at_done_;
    std::map<std::string, std::size_t, std::less<>> done_counts_;
    bool gate_closed_ = false;
    bool waiting_at_gate_ = false;
};

// Where the build placed ripgrep (beside the program).
inline search::RgLookup rg_beside_program() { return search::RgLookup{std::filesystem::path(QUELLORN_BIN_DIR), {}}; }
// A lookup that finds nothing: the in-process search takes over.
inline search::RgLookup rg_nowhere(const std::string& empty_dir) { return search::RgLookup{empty_dir, {}}; }

struct Warning {
    std::string message;
    std::string fields;
};

class SearchHarness {
public:
    explicit SearchHarness(search::RgLookup lookup)
        : searches(std::make_shared<search::ActiveSearches>(std::move(lookup), [this](std::string_view message, auto fields) {
              std::string text;
              for (const auto& f : fields) text.append(f.name).append("=").append(f.value).append(";");
              std::lock_guard lock(warnings_mutex);
              warnings.push_back({std::string(message), text});
          })) {
        EXPECT_TRUE(roots.register_root("hive-1", hive.path()).has_value());
    }
    ~SearchHarness() {
        searches->stop_all();
        runtime.shutdown();
    }

    std::expected<search::SearchStarted, search::SearchError> start(search::RgOpts opts) {
        return search::rg_search(opts, roots, search::SearchServices{searches, app, runtime});
    }

    // Starts a search and waits for its end; the events of that search.
    std::vector<SearchEvent> run(search::RgOpts opts) {
        auto started = start(opts);
        EXPECT_TRUE(started.has_value()) << (started ? "" : started.error().text());
        return app->wait_done(opts.id());
    }

    search::RgOpts opts(std::string id, std::string pattern) const {
        search::RgOpts o;
        o.search_id.value = std::move(id);
        o.pattern = std::move(pattern);
        o.root = hive.path();
        return o;
    }

    void write(const std::string& relative, const std::string& bytes) const { write_file(hive / relative, bytes); }

    TempDir hive{"quellorn-search-hive"};
    fs::HiveRoots roots;
    std::shared_ptr<SearchEvents> app = std::make_shared<SearchEvents>();
    std::mutex warnings_mutex;
    std::vector<Warning> warnings;
    std::shared_ptr<search::ActiveSearches> searches;
    runtime::AsyncRuntime runtime{2, 4};
};

}  // namespace quellorn::testing
