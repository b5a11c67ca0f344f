/*
 * Keeps one server process going and replaces it when it exits. spawn_child sets up the process,
 * its pump and its client, and publishes the three together once the handshake has succeeded;
 * supervise waits for the process to exit, clears them, sits out the delay and calls spawn_child
 * again. state_mutex_ guards these three, the exit count, the start time and the stopped flag,
 * which is never cleared once set. supervise does not make the first start: without a process it
 * only polls, so spawn_child comes before start_supervision.
 */
#include "memory/supervisor.hpp"

#include <algorithm>
#include <random>
#include <thread>

#include "json/writer.hpp"
#include "util/utf8.hpp"

namespace quellorn::memory {

namespace {

constexpr std::string_view kTarget = "memory.supervisor";

json::Value handshake_params() {
    json::Value params = json::Object{};
    params.set("protocolVersion", "2024-11-05");
    params.set("capabilities", json::Object{});
    json::Value client = json::Object{};
    client.set("name", "quellorn-desktop");
    client.set("version", "0.7.10");
    params.set("clientInfo", std::move(client));
    return params;
}

}  // namespace

// A path may hold bytes that are not UTF-8, which JSON text cannot carry, hence the lossy
// conversion of the root.
void write_json(std::string& out, const SupervisorStatus& status) {
    json::ObjectWriter(out)
        .field("hive_root", util::utf8_lossy(status.hive_root))
        .field("consecutive_failures", static_cast<std::uint64_t>(status.consecutive_failures))
        .field("last_error", status.last_error)
        .end();
}

// Doubles by shifting: attempt 3 gives 500 << 2 = 2,000 ms, and attempt 7 would give 32,000 and is
// cut to 30,000. Attempt 0 counts as 1. The shift stops at 20, so a huge attempt number cannot
// shift past the width of the integer.
std::chrono::milliseconds restart_backoff(std::uint32_t attempt) {
    const std::uint32_t shift = std::min<std::uint32_t>(std::max<std::uint32_t>(attempt, 1) - 1, 20);
    const double capped = static_cast<double>(std::min<std::uint64_t>(std::uint64_t{500} << shift, 30000));
    // Each thread has its own generator, seeded on first use, so no lock is needed.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    // The distribution leaves out its upper bound; the next double above 0.2 lets 0.2 itself be
    // drawn.
    std::uniform_real_distribution<double> jitter(-0.2, std::nextafter(0.2, 1.0));
    // Jitter can lift a capped delay to 36,000 ms, so the limit is applied again; at the cap,
    // delays lie between 24,000 and 30,000 ms.
    const double delay = std::clamp((1.0 + jitter(generator)) * capped, 0.0, 30000.0);
    return std::chrono::milliseconds(static_cast<std::int64_t>(delay));
}

MemorySupervisor::MemorySupervisor(SupervisorConfig config, FailureSink on_failure, EventSink on_event,
                                   SupervisorOptions options)
    : config_(std::move(config)),
      on_failure_(std::move(on_failure)),
      on_event_(std::move(on_event)),
      options_(std::move(options)) {}

MemorySupervisor::~MemorySupervisor() {
    // Stop reading first, then close the server's input, then kill it.
    pump_.reset();
    client_.reset();
    child_.reset();
}

// Runs without the state lock until the new server is published, because the handshake can block
// for the whole request time-out and client(), server_pid() and stop() must stay usable meanwhile.
std::expected<void, McpError> MemorySupervisor::spawn_child() {
    ChildSpec spec{config_.node_path, {config_.script_path, "--stdio", "--root", config_.hive_root}, config_.hive_root,
                   config_.env};
    auto spawned = ChildProcess::spawn(spec);
    if (!spawned) return std::unexpected(McpError::io("spawn failed: " + spawned.error()));
    std::shared_ptr<ChildProcess> child = std::move(*spawned);
    auto in = child->take_stdin();
    auto out = child->take_stdout();
    auto err = child->take_stderr();
    if (!in) return std::unexpected(McpError::io("missing child stdin"));
    if (!out) return std::unexpected(McpError::io("missing child stdout"));
    if (!err) return std::unexpected(McpError::io("missing child stderr"));

    // Event lines printed while the server starts are relayed too.
    auto pump = std::make_unique<StderrPump>(std::move(err), on_event_, options_.diagnostics);
    auto client = std::make_shared<StdioClient>(std::move(in), std::move(out), options_.diagnostics,
                                                options_.request_timeout);
    if (auto answered = client->request("initialize", handshake_params()); !answered) {
        client.reset();  // closes the server's input
        child.reset();   // kills it
        return std::unexpected(answered.error());
    }

    // Declared outside the locked block so that whatever is replaced is destroyed after the lock
    // is released; ending a pump or a client joins a thread.
    std::shared_ptr<ChildProcess> replaced_child;
    std::shared_ptr<StdioClient> replaced_client;
    std::unique_ptr<StderrPump> replaced_pump;
    {
        std::unique_lock lock(state_mutex_);
        // A stop that came during the handshake wins: this server must not live on.
        if (stopped_) return std::unexpected(McpError::not_running());
        replaced_child = std::exchange(child_, std::move(child));
        replaced_client = std::exchange(client_, std::move(client));
        replaced_pump = std::exchange(pump_, std::move(pump));
        // The steady run is counted from the end of the handshake, not from the launch of the
        // process.
        started_at_ = std::chrono::steady_clock::now();
    }
    return {};
}

// Clears the flag before the thread exists, so a wait that begins right after this call does
// block. The thread holds the Done record by a pointer of its own, because letting go of self may
// destroy the supervisor. It is detached since a supervisor destroyed on this thread could not
// join it.
void MemorySupervisor::start_supervision(const std::shared_ptr<MemorySupervisor>& self) {
    auto done = self->supervision_;
    {
        std::lock_guard lock(done->mutex);
        done->done = false;
    }
    std::thread([self = std::shared_ptr<MemorySupervisor>(self), done]() mutable {
        self->supervise();
        self.reset();  // the supervisor may end here, on this thread
        {
            std::lock_guard lock(done->mutex);
            done->done = true;
        }
        done->cv.notify_all();
    }).detach();
}

// Must not be called on the supervision thread, for instance from the failure sink: the flag is
// set only after supervise has returned.
void MemorySupervisor::wait_for_supervision_end() {
    auto done = supervision_;
    std::unique_lock lock(done->mutex);
    done->cv.wait(lock, [&] { return done->done; });
}

bool MemorySupervisor::stopped() const {
    std::shared_lock lock(state_mutex_);
    return stopped_;
}

// The test takes state_mutex_ while sleep_mutex_ is held, so sleep_mutex_ must not be requested by
// code that holds state_mutex_. stop() keeps to this by using them one after the other.
bool MemorySupervisor::sleep_unless_stopped(std::chrono::milliseconds delay) {
    std::unique_lock lock(sleep_mutex_);
    return !sleep_cv_.wait_for(lock, delay, [&] { return stopped(); });
}

void MemorySupervisor::supervise() {
    for (;;) {
        std::shared_ptr<ChildProcess> child;
        {
            std::unique_lock lock(state_mutex_);
            if (stopped_) return;
            child = child_;  // stays in the state so that stop() can kill it while it is waited on
        }
        if (!child) {
            // A respawn failed: the server stays down until the supervisor is stopped.
            if (!sleep_unless_stopped(std::chrono::milliseconds(50))) return;
            continue;
        }
        const ExitOutcome outcome = child->wait();
        if (stopped()) return;

        std::uint32_t count;
        std::shared_ptr<StdioClient> old_client;
        std::unique_ptr<StderrPump> old_pump;
        std::shared_ptr<ChildProcess> old_child;
        {
            std::unique_lock lock(state_mutex_);
            // With four exits counted, a fifth after a short run makes the count 5, while one
            // after a run of at least steady_run makes it 1.
            if (std::chrono::steady_clock::now() - started_at_ >= options_.steady_run) restart_count_ = 0;
            count = ++restart_count_;
            old_client = std::move(client_);
            old_pump = std::move(pump_);
            // Taken only if it is still the process that was waited on; stop() may have emptied
            // the field in between.
            if (child_ == child) old_child = std::move(child_);
        }
        // Released without the state lock: the pump's end waits for its thread, and an event sink
        // calling client() there would wait for that lock in turn.
        old_pump.reset();
        old_client.reset();
        old_child.reset();
        child.reset();

        const std::string status = outcome.diagnostic();
        options_.diagnostics(Level::Warn, kTarget,
                             "subprocess exited (status=" + status + ", attempt=" + std::to_string(count) + ")");
        // On the sixth exit the notice says 5, the number of exits that were followed by a
        // restart. With the default policy those restarts waited about 500, 1,000, 2,000, 4,000
        // and 8,000 ms.
        if (count >= kGiveUpAfterExits) {
            on_failure_(SupervisorStatus{config_.hive_root, count - 1, "subprocess exited: " + status});
            return;
        }
        const auto delay = options_.backoff(count);
        options_.diagnostics(Level::Info, kTarget,
                             "respawning in " + std::to_string(delay.count()) + " ms (attempt " + std::to_string(count) + ")");
        if (!sleep_unless_stopped(delay)) return;
        // A failure caused by a stop is not reported. After any other, child_ stays empty and the
        // loop goes on to poll for the stop.
        if (auto spawned = spawn_child(); !spawned && !stopped()) {
            options_.diagnostics(Level::Error, kTarget,
                                 "respawn failed: " + spawned.error().display() + " (attempt " + std::to_string(count) + ")");
        }
    }
}

// May be called again: the second call finds the fields empty and has nothing left to kill.
void MemorySupervisor::stop() {
    std::shared_ptr<ChildProcess> child;
    std::shared_ptr<StdioClient> client;
    std::unique_ptr<StderrPump> pump;
    {
        std::unique_lock lock(state_mutex_);
        stopped_ = true;
        pump = std::move(pump_);
        child = std::move(child_);
        client = std::move(client_);
    }
    {
        // Passing through the sleep lock puts the notification after any sleeper that has tested
        // the flag but not yet begun to wait; without it the wake-up could be missed and the delay
        // run to its end.
        std::lock_guard lock(sleep_mutex_);
    }
    sleep_cv_.notify_all();
    if (pump) pump->stop();
    if (child) child->kill();
    // Letting go: the pump's thread ends, the server's input closes once no request
    // holds the client, and the killed server is reaped by its last holder.
}

// The returned pointer keeps the client alive past a stop or restart, so callers should fetch it
// anew rather than keep it.
std::shared_ptr<StdioClient> MemorySupervisor::client() const {
    std::shared_lock lock(state_mutex_);
    return client_;
}

std::optional<pid_t> MemorySupervisor::server_pid() const {
    std::shared_lock lock(state_mutex_);
    if (!child_) return std::nullopt;
    return child_->pid();
}

}  // namespace quellorn::memory
