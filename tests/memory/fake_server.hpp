// The fake memory server (fake_mcp_server.js) and what the tests need around it:
// node, the record of what each start received, a recording diagnostics sink, and
// waiting for a condition instead of for a fixed time.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "json/reader.hpp"
#include "memory/diagnostics.hpp"
#include "support/temp_files.hpp"

namespace quellorn::memory::testing {

inline std::string node_path() {
    std::stringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    for (std::string dir; std::getline(path, dir, ':');) {
        const std::string candidate = dir + "/node";
        if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "/usr/bin/node";
}

inline const std::string kFakeServer = QUELLORN_FAKE_MCP_SERVER;

// As in the program: writing to a server that has gone must fail, not end the process.
inline const bool kSigpipeIgnored = (::signal(SIGPIPE, SIG_IGN), true);

// Polls `check` every 10 ms until it holds; fails the test after a minute, which
// only a broken program reaches.
inline bool eventually(const std::function<bool()>& check) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!check()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

inline bool process_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

struct LogLine {
    Level level;
    std::string target, message;
};

class RecordingDiagnostics {
public:
    DiagnosticSink sink() {
        return [this](Level level, std::string_view target, std::string_view message) {
            std::lock_guard lock(mutex_);
            lines_.push_back({level, std::string(target), std::string(message)});
        };
    }
    std::vector<LogLine> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<std::string> messages(Level level) const {
        std::vector<std::string> out;
        for (const auto& line : lines()) {
            if (line.level == level) out.push_back(line.message);
        }
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
};

// A hive folder and the fake's record file; the mode is set per test.
class FakeHive {
public:
    FakeHive() {
        ::setenv("FAKE_MCP_RECORD", record_path().c_str(), 1);
        ::setenv("FAKE_MCP_MODE_FILE", mode_path().c_str(), 1);
        set_mode("ok");
    }
    const std::string& root() const { return dir_.path(); }
    std::string record_path() const { return dir_ / "record.jsonl"; }
    std::string mode_path() const { return dir_ / "mode"; }
    void set_mode(const std::string& mode) const { quellorn::testing::write_file(mode_path(), mode); }

    // Each start the fake recorded, and each line it received, in order.
    std::vector<json::Value> record() const {
        std::vector<json::Value> entries;
        std::stringstream lines(quellorn::testing::read_file(record_path()));
        for (std::string line; std::getline(lines, line);) {
            if (auto value = json::parse(line)) entries.push_back(*value);
        }
        return entries;
    }
    std::vector<json::Value> starts() const {
        std::vector<json::Value> out;
        for (auto& entry : record()) {
            if (auto* start = entry.find("start")) out.push_back(*start);
        }
        return out;
    }
    std::vector<std::string> received() const {
        std::vector<std::string> out;
        for (auto& entry : record()) {
            if (auto* line = entry.find("line")) out.push_back(line->as_string());
        }
        return out;
    }

private:
    quellorn::testing::TempDir dir_{"memory-hive"};
};

}  // namespace quellorn::memory::testing
