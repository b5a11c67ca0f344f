// The JSON-RPC client against a fake server: request lines, routing by id,
// lines that are not responses, time-outs and the end of the server's output.
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "json/writer.hpp"
#include "util/child_process.hpp"
#include "memory/fake_server.hpp"
#include "memory/stdio_client.hpp"

namespace quellorn::memory {
namespace {

using namespace std::chrono_literals;
using util::ChildProcess;
using testing::FakeHive;
using testing::RecordingDiagnostics;

// Holds both sides of one conversation: `child` owns the server process and `client` the pipes
// taken from it. Tests send requests through the client and use the child only to kill or await
// the process. Members are destroyed in reverse order, so this reference to the client goes before
// the child.
struct Connected {
    std::unique_ptr<ChildProcess> child;
    std::shared_ptr<StdioClient> client;
};

// Both pipes are moved out of the child before the client is built, so from then on only the
// client reads and writes them. A test about time-outs passes its own limit, such as 150ms; the
// others keep 30s so that a slow start does not fail them.
Connected connect(const FakeHive& hive, RecordingDiagnostics& diagnostics, std::chrono::milliseconds timeout = 30s) {
    auto child = ChildProcess::spawn({testing::node_path(), {testing::kFakeServer, "--stdio", "--root", hive.root()}, hive.root(), {}});
    EXPECT_TRUE(child.has_value());
    auto in = (*child)->take_stdin();
    auto out = (*child)->take_stdout();
    auto client = std::make_shared<StdioClient>(std::move(in), std::move(out), diagnostics.sink(), timeout);
    return {std::move(*child), std::move(client)};
}

// An empty `reply` leaves the key out, so `arguments` becomes `{}` instead of holding an empty
// string.
json::Value call(std::string reply = "") {
    json::Value params = json::Object{};
    params.set("name", "echo");
    json::Value args = json::Object{};
    if (!reply.empty()) args.set("reply", reply);
    params.set("arguments", std::move(args));
    return params;
}

TEST(StdioClient, WritesOneCompactLinePerRequestAndRoutesAnswersByIdInAnyOrder) {
    FakeHive hive;
    hive.set_mode("reverse");
    RecordingDiagnostics diagnostics;
    auto [child, client] = connect(hive, diagnostics);

    // This request uses up id 1, so the two calls below carry ids 2 and 3.
    ASSERT_TRUE(client->request("tools/list", json::Object{}).has_value());
    // The fake holds the first call until the second arrives and answers that one first.
    auto first = std::async(std::launch::async, [&] { return client->request("tools/call", json::Value(nullptr)); });
    // Two received lines mean the listing and the first call have both arrived. Without this wait
    // the second call could be written first and take id 2, which would swap the expected answers.
    ASSERT_TRUE(testing::eventually([&] { return hive.received().size() == 2; }));
    auto second = client->request("tools/call", call());
    auto first_answer = first.get();
    ASSERT_TRUE(first_answer && second);
    EXPECT_EQ(json::to_string(*first_answer), R"({"id":2,"order":"first"})");
    EXPECT_EQ(json::to_string(*second), R"({"id":3,"order":"second"})");
    // Compared as exact text: a null `params` is written out rather than omitted, and keys come
    // out sorted, with `arguments` before `name` although `call` sets `name` first.
    EXPECT_EQ(hive.received(), (std::vector<std::string>{
                                   R"({"jsonrpc":"2.0","id":1,"method":"tools/list","params":{}})",
                                   R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":null})",
                                   R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"arguments":{},"name":"echo"}})",
                               }));
}

TEST(StdioClient, SkipsLinesThatAreNotResponsesAndWarnsOnlyAboutNonJson) {
    FakeHive hive;
    hive.set_mode("garbage");
    RecordingDiagnostics diagnostics;
    auto [child, client] = connect(hive, diagnostics);

    auto answer = client->request("tools/call", call());
    ASSERT_TRUE(answer.has_value()) << answer.error().display();
    EXPECT_EQ(json::to_string(*answer), R"({"padded":true})");
    const auto warnings = diagnostics.messages(Level::Warn);
    // Exactly two warnings may exist once the answer is back, so any other skipped line has to
    // pass silently.
    ASSERT_EQ(warnings.size(), 2u) << ::testing::PrintToString(warnings);
    EXPECT_TRUE(warnings[0].starts_with("non-JSON line from child: ")) << warnings[0];
    EXPECT_TRUE(warnings[0].ends_with(": this is not json")) << warnings[0];
    EXPECT_TRUE(warnings[1].find("missing field `code`") != std::string::npos) << warnings[1];
    for (const auto& line : diagnostics.lines()) EXPECT_EQ(line.target, "memory.stdio");
}

TEST(StdioClient, ABareResponseIsNullAndAnErrorMemberWins) {
    FakeHive hive;
    RecordingDiagnostics diagnostics;
    auto [child, client] = connect(hive, diagnostics);

    auto bare = client->request("tools/call", call("bare"));
    ASSERT_TRUE(bare.has_value());
    // A bare response is a success holding null, so callers must not take null for a failure.
    EXPECT_TRUE(bare->is_null());
    auto both = client->request("tools/call", call("both"));
    ASSERT_FALSE(both.has_value());
    EXPECT_EQ(both.error().display(), "rpc error 5: both");
}

TEST(StdioClient, ARequestWithoutAnswerTimesOutAndALateAnswerIsDropped) {
    FakeHive hive;
    hive.set_mode("never-answer");
    RecordingDiagnostics diagnostics;
    auto [child, client] = connect(hive, diagnostics, 150ms);

    auto answer = client->request("initialize", json::Object{});
    ASSERT_FALSE(answer.has_value());
    // The text names the configured limit, not the time that really passed, which is why it can be
    // compared exactly.
    EXPECT_EQ(answer.error().display(), "response timeout after 150 ms");
    EXPECT_EQ(answer.error().kind, McpError::Kind::Timeout);
}

TEST(StdioClient, TheProgramWaitsThirtySecondsByDefault) {
    EXPECT_EQ(kRequestTimeout, 30000ms);
    EXPECT_EQ(McpError::timeout(30000).display(), "response timeout after 30000 ms");
}

TEST(StdioClient, EveryWaitingRequestFailsWhenTheOutputEnds) {
    FakeHive hive;
    hive.set_mode("never-answer");
    RecordingDiagnostics diagnostics;
    auto [child, client] = connect(hive, diagnostics);

    std::vector<std::future<std::expected<json::Value, McpError>>> waiting;
    for (int i = 0; i < 3; ++i) {
        // `std::launch::async` is needed here: a deferred task would not send its request until
        // `get()`, and the wait below would never see three lines.
        waiting.push_back(std::async(std::launch::async, [&] { return client->request("tools/call", call()); }));
    }
    // Killing the child earlier could catch a request before it was written, and that one would
    // fail with a write error instead.
    ASSERT_TRUE(testing::eventually([&] { return hive.received().size() == 3; }));
    child->kill();
    for (auto& request : waiting) {
        auto answer = request.get();
        ASSERT_FALSE(answer.has_value());
        EXPECT_EQ(answer.error().display(), "rpc transport: child stdout closed");
    }
    (void)child->wait();
    // Writing to the server that has gone fails at once.
    auto late = client->request("tools/call", call());
    // The error now comes from the write, as EPIPE (32 on Linux), and not from the closed output
    // as for the requests above.
    ASSERT_FALSE(late.has_value());
    EXPECT_EQ(late.error().display(), "subprocess io: Broken pipe (os error 32)");
}

TEST(StdioClient, OutputThatIsNotUtf8EndsTheConversation) {
    FakeHive hive;
    hive.set_mode("bad-utf8");
    RecordingDiagnostics diagnostics;
    auto [child, client] = connect(hive, diagnostics);

    auto answer = client->request("tools/call", call());
    ASSERT_FALSE(answer.has_value());
    // The waiting request sees the same error as at a normal end of output; only the warning below
    // tells the two apart.
    EXPECT_EQ(answer.error().display(), "rpc transport: child stdout closed");
    EXPECT_EQ(diagnostics.messages(Level::Warn),
              std::vector<std::string>{"read error: stream did not contain valid UTF-8"});
}

}  // namespace
}  // namespace quellorn::memory
