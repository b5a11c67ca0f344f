// Name matching, run modes and ordering of the dispatcher, and the program's
// command table against the protocol's list of names.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <latch>
#include <map>
#include <set>

#include "app/invocation.hpp"
#include "harness.hpp"

namespace quellorn::testing {
namespace {

std::latch* g_gate = nullptr;  // opened by the test that owns it
std::atomic<int> g_order{0};

void invoke_gated(runtime::CommandCall call, const app::CommandEnv& env) {
    app::Invocation inv(std::move(call), env.states);
    g_gate->wait();
    inv.succeed(++g_order);
}
void invoke_quick(runtime::CommandCall call, const app::CommandEnv& env) {
    app::Invocation inv(std::move(call), env.states);
    inv.succeed(++g_order);
}
void invoke_gated_async(runtime::CommandCall call, const app::CommandEnv& env) {
    app::Invocation inv(std::move(call), env.states);
    g_gate->wait();
    inv.succeed(std::string("done"));
}

constexpr app::CommandEntry kTable[] = {
    {"gated_sync", app::RunMode::Synchronous, invoke_gated},
    {"quick_sync", app::RunMode::Synchronous, invoke_quick},
    {"gated_async", app::RunMode::Asynchronous, invoke_gated_async},
};

TEST(Dispatcher, UnknownNamesAreNotCommandsAndGetNoAnswer) {
    DispatchHarness h(app::command_table());
    for (const std::string& name : std::vector<std::string>{"Ping", "ping ", " ping", "pin", "", "PING", std::string(33, 'p'), std::string("pi\0g", 4)}) {
        bool handled = true;
        auto answer = h.start(name, "{}", &handled);
        EXPECT_FALSE(handled) << name;
        EXPECT_THROW(answer.get(), std::future_error) << name;  // released without a reply
    }
    bool handled = false;
    EXPECT_TRUE(h.start("ping", "{}", &handled).get().ok);
    EXPECT_TRUE(handled);
}

TEST(Dispatcher, NamesOutsideFourToThirtyTwoBytesAreRefusedEvenIfTabled) {
    static constexpr app::CommandEntry odd[] = {
        {"abc", app::RunMode::Synchronous, invoke_quick},
        {"abcdefghijklmnopqrstuvwxyz0123456", app::RunMode::Synchronous, invoke_quick},
    };
    DispatchHarness h(odd);
    bool handled = true;
    h.start("abc", "{}", &handled);
    EXPECT_FALSE(handled);
    h.start("abcdefghijklmnopqrstuvwxyz0123456", "{}", &handled);
    EXPECT_FALSE(handled);
}

TEST(Dispatcher, SynchronousCallsAnswerInArrivalOrderWhileAsyncOnesOvertake) {
    std::latch gate(1);
    g_gate = &gate;
    g_order = 0;
    DispatchHarness h(kTable);

    bool handled = false;
    auto async_answer = h.start("gated_async", "{}", &handled);
    EXPECT_TRUE(handled);  // returned although the body is still waiting
    auto first = h.start("gated_sync", "{}");
    auto second = h.start("quick_sync", "{}");
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_EQ(async_answer.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

    gate.count_down();
    EXPECT_EQ(first.get().json, "1");
    EXPECT_EQ(second.get().json, "2");
    EXPECT_EQ(async_answer.get().json, "\"done\"");
}

// Commands whose bodies never wait are answered on the thread that took the call
// (nothing queued can hold them up); the others in their lanes.
TEST(Dispatcher, CommandsThatNeverWaitAreAnsweredOnTheCallingThread) {
    DispatchHarness h(app::command_table());
    const struct {
        const char* name;
        const char* args;
        bool at_once;
    } cases[] = {
        {"ping", "{}", true},
        {"pty_ack", R"({"id":"none","units":1})", true},  // answered with its error: no terminal pool here
        {"read_self_memory", "{}", false},
        {"pty_write", R"({"id":"none","data":[]})", false},
    };
    for (const auto& c : cases) {
        const Answer answer = h.call(c.name, c.args);
        EXPECT_EQ(answer.answered_on == std::this_thread::get_id(), c.at_once) << c.name << ": " << answer.json;
    }
    EXPECT_TRUE(h.call("ping").ok);
}

// The protocol's full list of names and run modes; every command the program has
// built must appear there with the same mode.
std::map<std::string, std::string> protocol_names() {
    std::map<std::string, std::string> names;
    std::ifstream file(QUELLORN_TEST_DIR "/command_names.tsv");
    std::string name, mode;
    while (file >> name >> mode) names[name] = mode;
    return names;
}

TEST(CommandTable, EveryBuiltCommandIsAProtocolCommandWithItsMode) {
    auto names = protocol_names();
    // The protocol table plus pty_ack, which paces a terminal's output to its pane,
    // pty_foreground, which tells an idle shell from one running a program, and
    // db_recovery_notice, which tells the page what start-up set aside.
    ASSERT_EQ(names.size(), 137u);
    std::set<std::string_view> seen;
    for (const auto& entry : app::command_table()) {
        EXPECT_TRUE(seen.insert(entry.name).second) << "twice: " << entry.name;
        auto it = names.find(std::string(entry.name));
        ASSERT_NE(it, names.end()) << entry.name;
        const char* mode = entry.mode == app::RunMode::Asynchronous ? "async"
                           : entry.mode == app::RunMode::Inline    ? "inline"
                                                                   : "sync";
        EXPECT_EQ(it->second, mode) << entry.name;
    }
}

}  // namespace
}  // namespace quellorn::testing
