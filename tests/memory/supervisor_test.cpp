// The supervisor against the fake server: how it starts the server, the
// handshake, the relayed event lines, restarts with backoff, giving up, stopping.
#include <atomic>
#include <mutex>

#include <gtest/gtest.h>

#include "json/writer.hpp"
#include "memory/fake_server.hpp"
#include "memory/supervisor.hpp"

namespace quellorn::memory {
namespace {

using namespace std::chrono_literals;
using testing::FakeHive;
using testing::RecordingDiagnostics;

// Collects what a supervisor reports, as text that tests can compare. Both sinks capture `this`
// and lock the same mutex, because they may run on another thread while the test polls; the object
// must therefore stay in place and outlive every supervisor holding one of its sinks.
struct Recorded {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> events;  // name, payload JSON
    std::vector<std::string> failures;                        // SupervisorStatus JSON

    EventSink event_sink() {
        // The name is only a view, so it is copied into a string before it is kept.
        return [this](std::string_view name, const json::Value& payload) {
            std::lock_guard lock(mutex);
            events.emplace_back(std::string(name), json::to_string(payload));
        };
    }
    FailureSink failure_sink() {
        return [this](const SupervisorStatus& status) {
            std::string text;
            write_json(text, status);
            // The text is built before the lock is taken, so the mutex covers only the append.
            std::lock_guard lock(mutex);
            failures.push_back(text);
        };
    }
    // Takes the lock so that a test can poll while supervision still runs. Reading `failures`
    // directly is left until after `wait_for_supervision_end`.
    std::size_t failure_count() {
        std::lock_guard lock(mutex);
        return failures.size();
    }
};

class SupervisorTest : public ::testing::Test {
protected:
    std::shared_ptr<MemorySupervisor> make(SupervisorOptions options = {},
                                           std::vector<std::pair<std::string, std::string>> env = {}) {
        // Replaces any diagnostics sink the caller put into `options`, so that the fixture sees
        // every message.
        options.diagnostics = diagnostics.sink();
        return std::make_shared<MemorySupervisor>(
            SupervisorConfig{testing::node_path(), testing::kFakeServer, hive.root(), std::move(env)},
            recorded.failure_sink(), recorded.event_sink(), std::move(options));
    }
    // A quick backoff for restart tests: the real delay scaled down 20 times.
    static SupervisorOptions quick(std::chrono::milliseconds steady_run = 1h) {
        SupervisorOptions options;
        options.backoff = [](std::uint32_t attempt) { return restart_backoff(attempt) / 20; };
        // With the default of an hour no run in these tests counts as steady, so the attempts keep
        // adding up. Passing 0ms makes each run steady and starts the count again after every
        // exit.
        options.steady_run = steady_run;
        return options;
    }

    FakeHive hive;
    RecordingDiagnostics diagnostics;
    Recorded recorded;
};

TEST_F(SupervisorTest, StartsNodeWithTheScriptInTheHiveAndSendsTheHandshake) {
    // The empty value is deliberate: the server must see OPENAI_API_KEY as set but empty, not as
    // absent, which the `env` check below confirms.
    auto supervisor = make({}, {{"OPENAI_API_KEY", ""}, {"JINA_API_KEY", "j"}, {"QUELLORN_MEMORY_EMIT_EVENTS", "1"}});
    ASSERT_TRUE(supervisor->spawn_child().has_value());
    ASSERT_NE(supervisor->client(), nullptr);

    const auto starts = hive.starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(json::to_string(*starts[0].find("argv")),
              R"([")" + testing::kFakeServer + R"(","--stdio","--root",")" + hive.root() + R"("])");
    EXPECT_EQ(starts[0].find("cwd")->as_string(), hive.root());
    EXPECT_EQ(json::to_string(*starts[0].find("env")),
              R"({"JINA_API_KEY":"j","OPENAI_API_KEY":"","QUELLORN_MEMORY_EMIT_EVENTS":"1"})");
    // One line is expected, and it is compared whole, so a change to the client's version, its
    // name or the protocol version has to be made here too.
    EXPECT_EQ(hive.received(),
              std::vector<std::string>{
                  R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{},"clientInfo":{"name":"quellorn-desktop","version":"0.7.10"},"protocolVersion":"2024-11-05"}})"});
    // Read before the reset, since the supervisor cannot be asked afterwards. Supervision was
    // never started here, and the check after the reset does not poll, so the server has to be
    // gone by the time the destructor returns.
    const pid_t pid = *supervisor->server_pid();
    supervisor.reset();
    EXPECT_TRUE(testing::process_gone(pid)) << "letting go of the supervisor ends its server";
}

TEST_F(SupervisorTest, HandshakeOutcomes) {
    struct Case {
        std::string mode;
        std::string error;  // empty: starts
    };
    // `spawn_child` returns only after the handshake, so each failure shows up in its result. A
    // null answer to `initialize` is accepted as a start.
    const Case cases[] = {
        {"init-null", ""},
        {"init-error", "rpc error -32000: boom"},
        {"exit-on-initialize", "rpc transport: child stdout closed"},
        {"never-answer", "response timeout after 200 ms"},
    };
    for (const auto& c : cases) {
        hive.set_mode(c.mode);
        SupervisorOptions options;
        // Only the silent server gets a short limit; the other cases keep the default so that a
        // slow start is not mistaken for a time-out.
        if (c.mode == "never-answer") options.request_timeout = 200ms;
        auto supervisor = make(options);
        auto started = supervisor->spawn_child();
        EXPECT_EQ(started ? "" : started.error().display(), c.error) << c.mode;
        EXPECT_EQ(supervisor->client() != nullptr, c.error.empty()) << c.mode;
        // The hive is shared by all cases and its list of starts keeps growing, so the last entry
        // belongs to this case.
        const pid_t pid = hive.starts().back().find("pid")->as_uint();
        if (!c.error.empty()) {
            // The supervisor is still alive at this point, so it is `spawn_child` itself that must
            // have ended the server, not the destructor.
            EXPECT_TRUE(testing::process_gone(pid)) << c.mode << ": a server that failed its start is ended";
        }
    }
}

TEST_F(SupervisorTest, AProgramThatCannotStartIsAnIoError) {
    // Built without `make`, which would fill in the real node path; here the program itself must
    // be missing.
    auto supervisor = std::make_shared<MemorySupervisor>(SupervisorConfig{hive.root() + "/no-node", "x", hive.root(), {}},
                                                         recorded.failure_sink(), recorded.event_sink());
    auto started = supervisor->spawn_child();
    ASSERT_FALSE(started.has_value());
    EXPECT_EQ(started.error().display(), "subprocess io: spawn failed: No such file or directory (os error 2)");
}

TEST_F(SupervisorTest, EventLinesReachTheSinkInOrderAndOtherLinesAreDiagnostics) {
    hive.set_mode("events");
    auto supervisor = make();
    ASSERT_TRUE(supervisor->spawn_child().has_value());
    // `spawn_child` may return before the server's other lines have been read, so the test polls
    // for the two ordinary ones before it looks at the rest.
    ASSERT_TRUE(testing::eventually([&] { return diagnostics.messages(Level::Info).size() == 2; }));
    {
        std::lock_guard lock(recorded.mutex);
        // Names are passed on unchanged: the sink gets `Memory.indexed` and `memory:indexed` with
        // their own case and separator. A null payload still makes an event, while a missing one
        // is malformed, as the first warning shows.
        EXPECT_EQ(recorded.events, (std::vector<std::pair<std::string, std::string>>{
                                       {"memory.indexed", R"({"id":"a"})"},
                                       {"memory.bulk_indexed", R"({"count":3})"},
                                       {"Memory.indexed", "null"},
                                       {"memory:indexed", "null"},
                                       {"memory.deleted", "null"},
                                   }));
    }
    const auto warnings = diagnostics.messages(Level::Warn);
    ASSERT_EQ(warnings.size(), 2u) << ::testing::PrintToString(warnings);
    EXPECT_TRUE(warnings[0].starts_with("malformed event line: missing field `payload`")) << warnings[0];
    EXPECT_TRUE(warnings[0].ends_with(R"((raw={"event":"memory.indexed"}))")) << warnings[0];
    EXPECT_TRUE(warnings[1].starts_with("malformed event line: duplicate field `event`")) << warnings[1];
    // The marker counts only at the very start of a line. One space before it makes the line plain
    // text, which is logged whole with that space.
    EXPECT_EQ(diagnostics.messages(Level::Info),
              (std::vector<std::string>{R"( @@QUELLORN_EVENT@@{"event":"memory.indexed","payload":{"id":"leading-space"}})",
                                        "plain text from the server"}));
}

TEST_F(SupervisorTest, RestartsAfterEachExitWithGrowingDelaysThenGivesUpOnce) {
    hive.set_mode("exit-after-init");
    auto supervisor = make(quick());
    ASSERT_TRUE(supervisor->spawn_child().has_value());
    MemorySupervisor::start_supervision(supervisor);
    ASSERT_TRUE(testing::eventually([&] { return recorded.failure_count() == 1; }));
    // The failure is reported from within supervision, so the test waits for its end before
    // reading counts and `failures` without the lock.
    supervisor->wait_for_supervision_end();

    EXPECT_EQ(hive.starts().size(), 6u) << "the first start and five restarts";
    // The server exits six times. Exits 1 to 5 are each followed by a restart; the sixth finds the
    // restarts used up and is reported with `consecutive_failures` 5.
    EXPECT_EQ(recorded.failures[0],
              R"({"hive_root":")" + hive.root() + R"j(","consecutive_failures":5,"last_error":"subprocess exited: Ok(ExitStatus(ExitStatus(7)))"})j");
    EXPECT_EQ(supervisor->client(), nullptr);

    std::vector<std::string> exits;
    for (const auto& line : diagnostics.lines()) {
        // Filtered by target because other parts, such as the client on "memory.stdio", can write
        // warnings to the same sink.
        if (line.target == "memory.supervisor" && line.level == Level::Warn) exits.push_back(line.message);
    }
    ASSERT_EQ(exits.size(), 6u);
    for (std::size_t i = 0; i < exits.size(); ++i) {
        EXPECT_EQ(exits[i], "subprocess exited (status=Ok(ExitStatus(ExitStatus(7))), attempt=" + std::to_string(i + 1) + ")");
    }
    // Each chosen delay lies in its attempt's window (scaled like the policy).
    const auto respawns = diagnostics.messages(Level::Info);
    ASSERT_EQ(respawns.size(), 5u);
    for (std::size_t i = 0; i < respawns.size(); ++i) {
        long ms = 0;
        unsigned attempt = 0;
        ASSERT_EQ(std::sscanf(respawns[i].c_str(), "respawning in %ld ms (attempt %u)", &ms, &attempt), 2) << respawns[i];
        EXPECT_EQ(attempt, i + 1);
        // For the first restart 500 / 20 gives 25 ms, so the delay must lie between 20 and 30; for
        // the fifth, 8000 / 20 gives 400 ms and a window of 320 to 480. The thirty-second cap is
        // not reached in five attempts. The extra 1 below the lower bound leaves room for rounding
        // down to whole milliseconds.
        const double base = 500.0 * (1 << i) / 20;
        EXPECT_GE(ms, static_cast<long>(base * 0.8) - 1) << respawns[i];
        EXPECT_LE(ms, static_cast<long>(base * 1.2)) << respawns[i];
    }
}

TEST_F(SupervisorTest, AServerThatRanSteadilyStartsItsCountAfresh) {
    hive.set_mode("exit-after-init");
    auto supervisor = make(quick(0ms));  // every run counts as steady
    ASSERT_TRUE(supervisor->spawn_child().has_value());
    MemorySupervisor::start_supervision(supervisor);
    // Nine starts are more than the six after which the test above gives up, so reaching them
    // shows that the count was reset.
    ASSERT_TRUE(testing::eventually([&] { return hive.starts().size() >= 9; }));
    supervisor->stop();
    supervisor->wait_for_supervision_end();
    EXPECT_EQ(recorded.failure_count(), 0u);
    for (const auto& message : diagnostics.messages(Level::Info)) {
        EXPECT_TRUE(message.ends_with("(attempt 1)")) << message;
    }
}

TEST_F(SupervisorTest, StopEndsTheServerAndItIsNotStartedAgain) {
    auto supervisor = make(quick());
    ASSERT_TRUE(supervisor->spawn_child().has_value());
    MemorySupervisor::start_supervision(supervisor);
    // Taken before `stop`, while there is still a server to ask for.
    const pid_t pid = *supervisor->server_pid();
    supervisor->stop();
    supervisor->wait_for_supervision_end();
    EXPECT_TRUE(testing::eventually([&] { return testing::process_gone(pid); }));
    EXPECT_EQ(hive.starts().size(), 1u);
    EXPECT_EQ(supervisor->client(), nullptr);
    EXPECT_EQ(recorded.failure_count(), 0u);
}

TEST_F(SupervisorTest, StopDuringTheDelayPreventsTheRestart) {
    hive.set_mode("exit-after-init");
    SupervisorOptions options;
    // An hour is far longer than the test may last, so it can finish only if `stop` interrupts the
    // delay.
    options.backoff = [](std::uint32_t) { return 1h; };
    auto supervisor = make(options);
    ASSERT_TRUE(supervisor->spawn_child().has_value());
    MemorySupervisor::start_supervision(supervisor);
    // The first info message is the one announcing the respawn, so by now the delay has been
    // chosen and `stop` falls into it.
    ASSERT_TRUE(testing::eventually([&] { return diagnostics.messages(Level::Info).size() == 1; }));
    supervisor->stop();
    supervisor->wait_for_supervision_end();  // does not wait for the hour
    EXPECT_EQ(hive.starts().size(), 1u);
}

TEST_F(SupervisorTest, AFailedRespawnLeavesTheHiveWithoutServerUntilStopped) {
    auto supervisor = make(quick());
    ASSERT_TRUE(supervisor->spawn_child().has_value());
    MemorySupervisor::start_supervision(supervisor);
    // Changed only after the first handshake succeeded, so the first start is unaffected and the
    // respawn is the one that fails.
    hive.set_mode("init-error");
    ::kill(*supervisor->server_pid(), SIGKILL);
    ASSERT_TRUE(testing::eventually([&] { return !diagnostics.messages(Level::Error).empty(); }));
    EXPECT_EQ(diagnostics.messages(Level::Error)[0], "respawn failed: rpc error -32000: boom (attempt 1)");
    EXPECT_EQ(supervisor->client(), nullptr);
    // The failed respawn is not tried again: there is the first start and one restart, and the
    // failure sink stays unused because this is not the giving up after repeated exits.
    EXPECT_EQ(hive.starts().size(), 2u);
    EXPECT_EQ(recorded.failure_count(), 0u);
    const auto exits = diagnostics.messages(Level::Warn);
    ASSERT_EQ(exits.size(), 1u);
    // A server ended by a signal is described by the signal's number, here 9 for SIGKILL, where a
    // normal exit shows its code.
    EXPECT_EQ(exits[0], "subprocess exited (status=Ok(ExitStatus(signal: 9)), attempt=1)");
    supervisor->stop();
    supervisor->wait_for_supervision_end();
}

TEST(RestartBackoff, StaysInsideEachAttemptsWindowAndNeverAboveThirtySeconds) {
    // The base is 500 ms, doubled with each attempt after the first, and the jitter is 20 percent
    // either way: attempt 3 gives 2000 ms and so 1600 to 2400. Attempt 0 is treated like 1.
    // Attempt 7 would give 32000 ms but is capped at 30000, and the jitter may not lift it above
    // that. Attempt 100 must land in the same window, so the doubling must not overflow.
    const std::pair<std::uint32_t, std::pair<long, long>> windows[] = {
        {0, {400, 600}},     {1, {400, 600}},      {2, {800, 1200}},     {3, {1600, 2400}},
        {4, {3200, 4800}},   {5, {6400, 9600}},    {7, {24000, 30000}},  {100, {24000, 30000}},
    };
    for (const auto& [attempt, window] : windows) {
        long low = 1 << 30, high = 0;
        for (int draw = 0; draw < 2000; ++draw) {
            const long ms = restart_backoff(attempt).count();
            low = std::min(low, ms);
            high = std::max(high, ms);
        }
        EXPECT_GE(low, window.first) << attempt;
        EXPECT_LE(high, window.second) << attempt;
        // Some draw has to fall into the lowest quarter of the window, below 450 ms for attempt 1.
        // With 2000 draws an even spread practically cannot miss it, while a fixed delay of 500 ms
        // would fail.
        EXPECT_LT(low, window.first + (window.second - window.first) / 4) << attempt << ": the jitter spreads the delays";
    }
}

}  // namespace
}  // namespace quellorn::memory
