// Runs one hive's memory server: starts it (node, the script, "--stdio --root
// <hive>"), performs the MCP initialize handshake, relays its event lines, and
// when it exits starts it again after a growing, jittered delay, until it has
// exited six times in close succession; then it reports the failure once and
// gives up. A server that ran steadily for a while before exiting starts the
// count afresh, so rare failures never add up to giving up. Stopping kills the
// server for good.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "memory/diagnostics.hpp"
#include "memory/mcp_error.hpp"
#include "memory/stderr_pump.hpp"
#include "memory/stdio_client.hpp"
#include "util/child_process.hpp"

namespace quellorn::memory {

using util::ChildProcess;
using util::ChildSpec;
using util::ExitOutcome;

struct SupervisorConfig {
    std::string node_path;
    std::string script_path;
    std::string hive_root;
    std::vector<std::pair<std::string, std::string>> env;  // added to the child's environment, in order
};

// The failure notice: {"hive_root", "consecutive_failures", "last_error"}.
struct SupervisorStatus {
    std::string hive_root;
    std::uint32_t consecutive_failures = 0;
    std::string last_error;
};
void write_json(std::string& out, const SupervisorStatus& status);

using FailureSink = std::function<void(const SupervisorStatus&)>;
using BackoffPolicy = std::function<std::chrono::milliseconds(std::uint32_t attempt)>;

// 500 ms doubled for each attempt after the first, at most 30 s, then ±20 % at
// random: 400-600 ms for attempt 1, 800-1,200 ms for 2, … never above 30 s.
std::chrono::milliseconds restart_backoff(std::uint32_t attempt);

// The exit that is no longer restarted.
inline constexpr std::uint32_t kGiveUpAfterExits = 6;

struct SupervisorOptions {
    std::chrono::milliseconds request_timeout = kRequestTimeout;
    // A server that ran this long before exiting counts as having run steadily:
    // its exit is attempt 1 again.
    std::chrono::milliseconds steady_run{60000};
    BackoffPolicy backoff = restart_backoff;
    DiagnosticSink diagnostics = standard_diagnostics();
};

class MemorySupervisor {
public:
    MemorySupervisor(SupervisorConfig config, FailureSink on_failure, EventSink on_event, SupervisorOptions options = {});
    // Kills the server if one still runs.
    ~MemorySupervisor();
    MemorySupervisor(const MemorySupervisor&) = delete;
    MemorySupervisor& operator=(const MemorySupervisor&) = delete;

    // Starts the server and completes the handshake; on success the server and its
    // client are current. Io "spawn failed: …" when it cannot be started, else the
    // handshake's error (the server is killed then).
    [[nodiscard]] std::expected<void, McpError> spawn_child();

    // Watches and restarts the server on a thread of its own, which holds `self`
    // until supervision ends (stopped, or given up).
    static void start_supervision(const std::shared_ptr<MemorySupervisor>& self);

    // Marks the supervisor stopped for good, kills the server and lets go of its
    // client; a restart waiting for its delay does not happen. Never fails.
    void stop();

    // Blocks until the supervision thread has let go of this supervisor (at once
    // when supervision never started).
    void wait_for_supervision_end();

    // The client of the running server, or nullptr while none runs.
    std::shared_ptr<StdioClient> client() const;

    const SupervisorConfig& config() const { return config_; }
    // The running server's process id, while one runs.
    std::optional<pid_t> server_pid() const;

private:
    struct Done {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = true;
    };

    void supervise();
    // Sleeps `delay` unless stopped meanwhile; false when stopped.
    bool sleep_unless_stopped(std::chrono::milliseconds delay);
    bool stopped() const;

    const SupervisorConfig config_;
    const FailureSink on_failure_;
    const EventSink on_event_;
    const SupervisorOptions options_;

    mutable std::shared_mutex state_mutex_;
    std::shared_ptr<ChildProcess> child_;
    std::shared_ptr<StdioClient> client_;
    std::unique_ptr<StderrPump> pump_;
    std::uint32_t restart_count_ = 0;
    bool stopped_ = false;
    std::chrono::steady_clock::time_point started_at_{};

    std::mutex sleep_mutex_;
    std::condition_variable sleep_cv_;
    std::shared_ptr<Done> supervision_ = std::make_shared<Done>();
};

}  // namespace quellorn::memory
