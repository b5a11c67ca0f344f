// The memory commands' bodies with the fake server standing in for the real one:
// what a start accepts and refuses, one server per hive, stop and restart, tool
// requests and their answers.
#include <future>

#include <gtest/gtest.h>

#include "json/writer.hpp"
#include "memory/fake_server.hpp"
#include "memory/memory_commands.hpp"

namespace quellorn::memory {
namespace {

using namespace std::chrono_literals;
using testing::FakeHive;
using testing::RecordingDiagnostics;

std::string as_json(const McpCallResult& result) {
    std::string out;
    write_json(out, result);
    return out;
}

class MemoryCommands : public ::testing::Test {
protected:
    MemoryCommands() {
        // Stands in for the list of registered hives with a single entry. It answers with the
        // registered spelling, not the one it was asked about, so "/x/" and "/x" lead to the same
        // root from here on.
        environment.registered_root = [this](std::string_view root) -> std::expected<std::string, std::string> {
            if (same_root(root, hive.root())) return hive.root();
            return std::unexpected("hive root is not registered: " + std::string(root));
        };
        environment.find_node = [] { return std::optional<std::string>(testing::node_path()); };
        environment.resources_dir = std::filesystem::path(testing::kFakeServer).parent_path();
        environment.default_script = testing::kFakeServer;
        environment.emit = [this](std::string_view event, std::string payload) {
            // Events can arrive from a thread other than the test's, so emitted is touched only
            // under mutex, here and in the test that reads it.
            std::lock_guard lock(mutex);
            emitted.emplace_back(std::string(event), std::move(payload));
        };
        environment.options.diagnostics = diagnostics.sink();
    }
    StartArgs args() const { return StartArgs{hive.root(), {}, {}, {}, {}}; }

    // Its constructor sets the environment variables that tell the fake where to record and which
    // mode to use, so it has to exist before a server is started.
    FakeHive hive;
    RecordingDiagnostics diagnostics;
    StartEnvironment environment;
    SupervisorRegistry registry;
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> emitted;
};

TEST_F(MemoryCommands, AStartRunsOnlyTheProgramsOwnServerForARegisteredHive) {
    quellorn::testing::TempDir elsewhere("elsewhere");
    quellorn::testing::write_file(elsewhere / "evil.js", "process.exit(0)");
    struct Case {
        std::string what;
        StartArgs args;
        // Runs just before the case's start and may change the shared environment. The change is
        // not undone, so the case that takes node away has to stay last.
        std::function<void()> arrange;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"a program named by the page", {hive.root(), "/bin/sh", {}, {}, {}}, [] {}, std::string(kNodePathRefused)},
        {"a hive root that is not registered", {"/", {}, {}, {}, {}}, [] {}, "hive root is not registered: /"},
        {"a script outside the resources", {hive.root(), {}, elsewhere / "evil.js", {}, {}}, [] {},
         "script_path must name the memory server in the program's resources (" +
             environment.resources_dir.string() + "): " + (elsewhere / "evil.js")},
        {"a script that does not exist", {hive.root(), {}, environment.resources_dir.string() + "/nothing.js", {}, {}}, [] {},
         "script_path must name the memory server in the program's resources (" +
             environment.resources_dir.string() + "): " + environment.resources_dir.string() + "/nothing.js"},
        {"no node on PATH, and no script either", args(), [this] { environment.find_node = [] { return std::optional<std::string>(); }; },
         std::string(kNodeNotFound)},
    };
    for (const auto& c : cases) {
        c.arrange();
        auto started = start_memory_server(registry, c.args, environment);
        ASSERT_FALSE(started.has_value()) << c.what;
        EXPECT_EQ(started.error(), c.error) << c.what;
    }
    // No start was recorded, so each refusal came before a process was launched, and none left an
    // entry in the registry.
    EXPECT_TRUE(hive.starts().empty());
    EXPECT_EQ(registry.get(hive.root()), nullptr);
}

TEST_F(MemoryCommands, ARunningHiveIsStartedOnceHoweverManyStartsArrive) {
    std::vector<std::future<std::expected<void, std::string>>> starts;
    for (int i = 0; i < 4; ++i) {
        // launch::async forces real threads. With the default policy the calls could be deferred
        // and run one after the other inside get, and the race would not be tested.
        starts.push_back(std::async(std::launch::async, [&] { return start_memory_server(registry, args(), environment); }));
    }
    // get waits for each start, so the record is complete when it is counted below. The starts
    // that did not launch the server still have to report success.
    for (auto& start : starts) EXPECT_TRUE(start.get().has_value());
    EXPECT_EQ(hive.starts().size(), 1u);
    // The same root written another way names the same server.
    StartArgs other = args();
    // Empty and "." components are ignored, so root//./ is the same hive and must not launch a
    // second server.
    other.hiveRoot = hive.root() + "//./";
    EXPECT_TRUE(start_memory_server(registry, other, environment).has_value());
    EXPECT_EQ(hive.starts().size(), 1u);
}

TEST_F(MemoryCommands, ToolRequestsCarryTheToolAndItsInputAndAlwaysAnswerThreeMembers) {
    ASSERT_TRUE(start_memory_server(registry, args(), environment).has_value());
    // z comes before a here, and the echoed arguments below show a first, since a Value object is
    // written in key order.
    auto input = json::parse(R"({"z":1,"a":[true,null]})");
    auto called = call_memory_tool(registry, hive.root(), "search_memories", *input);
    ASSERT_TRUE(called.has_value());
    EXPECT_EQ(as_json(*called), R"({"ok":true,"data":{"echo":{"arguments":{"a":[true,null],"z":1},"name":"search_memories"}},"error":null})");
    auto listed = list_memory_tools(registry, hive.root());
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(as_json(*listed), R"({"ok":true,"data":{"tools":[{"name":"echo"}]},"error":null})");
    // Request ids run on within one server: the start and the tool call above used the earlier
    // ones, so the listing is number 3. back() is the latest line the fake received.
    EXPECT_EQ(hive.received().back(), R"({"jsonrpc":"2.0","id":3,"method":"tools/list","params":{}})");
}

TEST_F(MemoryCommands, StopKeepsTheEntryAndRestartForgetsIt) {
    // A hive without an entry makes the command itself fail. After a stop the entry remains, and
    // the same text comes back as an answer with ok false.
    auto unknown = call_memory_tool(registry, hive.root(), "hub_status", json::Object{});
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error(), "subprocess not running");
    stop_memory_server(registry, "/nowhere");     // unknown roots are no error
    restart_memory_server(registry, "/nowhere");

    ASSERT_TRUE(start_memory_server(registry, args(), environment).has_value());
    // The pid is taken before the stop, while there is still a running server to ask.
    const pid_t first = *registry.get(hive.root())->server_pid();
    stop_memory_server(registry, hive.root() + "/");
    // The process may need a moment to end, so its absence is polled for.
    EXPECT_TRUE(testing::eventually([&] { return testing::process_gone(first); }));
    auto stopped = call_memory_tool(registry, hive.root(), "hub_status", json::Object{});
    ASSERT_TRUE(stopped.has_value());
    EXPECT_EQ(as_json(*stopped), R"({"ok":false,"data":null,"error":"subprocess not running"})");
    // This start succeeds without launching anything, because the kept entry already counts as
    // started. The record therefore still holds one start.
    ASSERT_TRUE(start_memory_server(registry, args(), environment).has_value());
    EXPECT_EQ(hive.starts().size(), 1u) << "a stopped hive is not started again until it is restarted";

    // Restart only removes the entry and launches nothing by itself, so the listing right after it
    // fails like one for an unknown hive. The next start then creates the second process.
    restart_memory_server(registry, hive.root());
    EXPECT_EQ(list_memory_tools(registry, hive.root()).error(), "subprocess not running");
    ASSERT_TRUE(start_memory_server(registry, args(), environment).has_value());
    EXPECT_EQ(hive.starts().size(), 2u);
    EXPECT_TRUE(call_memory_tool(registry, hive.root(), "x", json::Object{})->ok);
}

TEST_F(MemoryCommands, AServerFailureIsAnAnswerNotACommandFailure) {
    // Shortens the wait so that a server that never answers fails the start quickly. The value
    // shows up in the expected message.
    environment.options.request_timeout = 300ms;
    hive.set_mode("never-answer");
    auto failed = start_memory_server(registry, args(), environment);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "response timeout after 300 ms");
    EXPECT_EQ(registry.get(hive.root()), nullptr) << "a failed start registers nothing";

    hive.set_mode("ok");
    // The normal limit is put back before the second start, so that a slow machine does not fail
    // it.
    environment.options.request_timeout = kRequestTimeout;
    ASSERT_TRUE(start_memory_server(registry, args(), environment).has_value());
    ::kill(*registry.get(hive.root())->server_pid(), SIGKILL);
    // The kill is noticed with a delay. Waiting until client() is null makes sure the call below
    // meets a server already known to be gone, not one still in the middle of failing.
    ASSERT_TRUE(testing::eventually([&] { return registry.get(hive.root())->client() == nullptr; }));
    auto answer = call_memory_tool(registry, hive.root(), "x", json::Object{});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(as_json(*answer), R"({"ok":false,"data":null,"error":"subprocess not running"})");
}

TEST_F(MemoryCommands, KeysReachTheServerAndNothingElse) {
    StartArgs with_keys = args();
    with_keys.openaiApiKey = "";
    with_keys.jinaApiKey = "jina-secret-123";
    ASSERT_TRUE(start_memory_server(registry, with_keys, environment).has_value());
    // Compares the whole recorded object, so a further variable reported by the fake would fail
    // the test as well.
    EXPECT_EQ(json::to_string(*hive.starts()[0].find("env")),
              R"({"JINA_API_KEY":"jina-secret-123","OPENAI_API_KEY":"","QUELLORN_MEMORY_EMIT_EVENTS":"1"})");
    // Restarting before the search means that lines logged while the server is taken down are
    // searched for the key too.
    restart_memory_server(registry, hive.root());
    for (const auto& line : diagnostics.lines()) EXPECT_EQ(line.message.find("jina-secret-123"), std::string::npos) << line.message;
}

TEST_F(MemoryCommands, EventsAndTheFailureNoticeReachThePage) {
    hive.set_mode("events");
    ASSERT_TRUE(start_memory_server(registry, args(), environment).has_value());
    // Events come in while the test runs on, so it waits for all three. The predicate takes the
    // lock on each round and releases it between polls, which lets the next event in.
    ASSERT_TRUE(testing::eventually([&] {
        std::lock_guard lock(mutex);
        return emitted.size() == 3;
    }));
    {
        // The lock ends with this block. It must be free again before the notice is sent below,
        // because emit takes the same mutex.
        std::lock_guard lock(mutex);
        EXPECT_EQ(emitted, (std::vector<std::pair<std::string, std::string>>{
                               {"memory:indexed", R"({"id":"a"})"},
                               {"memory:bulk_indexed", R"({"count":3})"},
                               {"memory:deleted", "null"},
                           }));
    }
    std::vector<std::string> ignored;
    for (const auto& line : diagnostics.lines()) {
        if (line.target == "memory.supervisor") ignored.push_back(line.message);
    }
    // Matching is exact. A different case is ignored, and so is memory:indexed, although that is
    // the very spelling used towards the page.
    EXPECT_EQ(ignored, (std::vector<std::string>{"ignoring unknown stderr event: Memory.indexed",
                                                 "ignoring unknown stderr event: memory:indexed"}));

    std::string payload;
    // The byte 0xff is not valid UTF-8 and is written as the replacement character, ef bf bd, so
    // the payload remains valid JSON text.
    write_json(payload, SupervisorStatus{"/w/h\xff", 5, "subprocess exited: Ok(ExitStatus(ExitStatus(1)))"});
    // Called without holding mutex: emit locks it itself, and a std::mutex must not be locked
    // twice by one thread.
    emit_subprocess_failed(environment.emit)(SupervisorStatus{"/w/h", 5, "x"});
    EXPECT_EQ(payload, "{\"hive_root\":\"/w/h\xef\xbf\xbd\",\"consecutive_failures\":5,\"last_error\":\"subprocess exited: Ok(ExitStatus(ExitStatus(1)))\"}");
    std::lock_guard lock(mutex);
    EXPECT_EQ(emitted.back().first, "memory.subprocess.failed");
}

TEST_F(MemoryCommands, NoServerOutlivesTheRegistry) {
    std::vector<pid_t> pids;
    {
        SupervisorRegistry scoped;
        ASSERT_TRUE(start_memory_server(scoped, args(), environment).has_value());
        // The pid is copied out because the registry and its entries are gone after the block.
        pids.push_back(*scoped.get(hive.root())->server_pid());
    }
    // Checked at once, without polling, so the registry's destructor has to wait for the process.
    // Signal 0 still succeeds for an ended child that was not reaped, so reaping is part of what
    // is tested.
    EXPECT_TRUE(testing::process_gone(pids[0]));
}

TEST(SameRoot, ComparesPathsComponentByComponent) {
    // Separators may be doubled, trailing or backslashes, and "." is dropped. ".." is not
    // resolved, so /w/a/../hive differs from /w/hive, and a relative path never equals an absolute
    // one.
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"/w/hive", "/w/hive/", true},   {"/w/hive", "/w//hive/./", true}, {"C:\\work\\hive", "C:/work/hive/", true},
        {"/w/hive", "/w/hive2", false},  {"/w/hive", "w/hive", false},     {"/w/a/../hive", "/w/hive", false},
    };
    for (const auto& [a, b, same] : cases) EXPECT_EQ(same_root(a, b), same) << a << " | " << b;
}

}  // namespace
}  // namespace quellorn::memory
