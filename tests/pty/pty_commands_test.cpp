// The terminal commands through the dispatcher, with the program's event sink:
// what the page sends and what it receives, byte for byte.
#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <thread>

#include "app/commands/command_groups.hpp"
#include "app/harness.hpp"
#include "fs/hive_roots.hpp"
#include "json/reader.hpp"
#include "app/events/app_pty_event_sink.hpp"
#include "pty/flow_credit.hpp"
#include "pty/pty_pool.hpp"
#include "test_support.hpp"
#include "util/utf8.hpp"

namespace quellorn::testing {
namespace {

// Runs the pty commands as JSON calls against real `/bin/sh` children in a temporary root, then
// judges them by the JSON answers and by the events recorded in `h.app`. A test puts a pool into
// the managed state first, spawns a session, and picks out that session's events by the id at the
// end of their names. Answers to calls can be compared at once, but a child works at its own pace,
// so what depends on it is polled with a deadline. Each poll reads the recorded events again, so
// conditions are written to stay true once reached or to be asked afresh.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last try after the deadline: the condition may have come true during the final sleep,
    // and with a limit of zero this is the only check made.
    return done();
}

// `pty_write` takes its data as an array of byte values, so "A\n" becomes `[65,10]` and an empty
// text `[]`. The cast to unsigned char matters where char is signed: the first byte of "é" would
// otherwise print as -61 instead of 195 and be refused as a u8.
std::string bytes_json(std::string_view text) {
    std::string out = "[";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0) out += ',';
        out += std::to_string(static_cast<unsigned char>(text[i]));
    }
    return out + "]";
}

// The roots are managed for every test but the pool is not, so a test can choose its limit or
// leave the pool out. Members are destroyed in reverse order, so `root` outlives the harness.
struct PtyCommandsTest : ::testing::Test {
    TempDir root;
    DispatchHarness h{app::commands::pty_commands()};
    std::shared_ptr<fs::HiveRoots> roots = std::make_shared<fs::HiveRoots>();

    void SetUp() override {
        h.states.manage(roots);
        ASSERT_TRUE(roots->register_root("hive-1", root.str()));
    }
    // The sink is given `h.app`, the same app whose events the helpers below search. Call this
    // before the first command that needs the pool.
    void manage_pool(std::uint64_t limit = 64) {
        h.states.manage(std::make_shared<pty::PtyPool>(std::make_shared<app::AppPtyEventSink>(h.app), limit));
    }
    // Splices its parameters into the JSON as raw text. `args` must be a complete JSON array,
    // `more` must start with a comma when it isn't empty, and `cwd` is not escaped, so a quote or
    // backslash in it would break the document.
    std::string opts(const std::string& cwd, const std::string& args = "[]", const std::string& more = "") {
        return R"({"opts":{"hive_id":"hive-1","cmd":"/bin/sh","args":)" + args + R"(,"cwd":")" + cwd +
               R"(","cols":80,"rows":24)" + more + "}}";
    }
    // Spawns and answers the new session's id.
    std::string spawn(const std::string& args = "[]", const std::string& more = "") {
        auto answer = h.call("pty_spawn", opts(root.str(), args, more));
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function returning a string. A refused spawn therefore goes on and yields an empty id.
        EXPECT_TRUE(answer.ok) << answer.json;
        auto id = json::parse(answer.json);
        return id && id->is_string() ? id->as_string() : "";
    }
    // The text of every "pty:data:<id>" event, in order, each as the page decodes it.
    std::vector<std::string> data_events(const std::string& id) {
        std::vector<std::string> texts;
        for (const auto& e : h.app->events())
            if (e.name == "pty:data:" + id) texts.push_back(json::parse(e.payload)->as_string());
        return texts;
    }
    std::string output(const std::string& id) {
        std::string all;
        for (const auto& text : data_events(id)) all += text;
        return all;
    }
    // Empty until the exit has been recorded, which makes it usable as a poll condition. The
    // payload stays raw JSON, so comparisons with it also fix the order of its keys.
    std::optional<std::string> exit_payload(const std::string& id) {
        for (const auto& e : h.app->events())
            if (e.name == "pty:exit:" + id) return e.payload;
        return std::nullopt;
    }
};

TEST_F(PtyCommandsTest, ShellInARegisteredRootEchoesTypedInputAsDataEvents) {
    manage_pool();
    const std::string id = spawn();
    ASSERT_EQ(id.size(), 36u);
    // The terminal echoes the typed line too, but that echo holds `$((6*7))` and not 42. Finding
    // "café-42" therefore shows that the shell ran the command and that the two bytes of "é"
    // survived both ways.
    auto written = h.call("pty_write", R"({"id":")" + id + R"(","data":)" + bytes_json("echo caf\xC3\xA9-$((6*7))\n") + "}");
    EXPECT_TRUE(written.ok);
    EXPECT_EQ(written.json, "null");
    ASSERT_TRUE(eventually([&] { return output(id).find("caf\xC3\xA9-42") != std::string::npos; })) << output(id);

    EXPECT_EQ(h.call("pty_write", R"({"id":")" + id + R"(","data":[]})").json, "null") << "an empty write only flushes";
    EXPECT_EQ(h.call("pty_resize", R"({"id":")" + id + R"(","cols":132,"rows":41})").json, "null");
    h.call("pty_write", R"({"id":")" + id + R"(","data":)" + bytes_json("stty size\n") + "}");
    // `stty size` prints rows before columns, so 132 columns by 41 rows reads "41 132". The typed
    // command contains neither number, so its echo can't satisfy the search.
    ASSERT_TRUE(eventually([&] { return output(id).find("41 132") != std::string::npos; })) << output(id);

    EXPECT_EQ(h.call("read_pty_pool_stats").json, R"({"count":1,"limit":64,"per_hive":{"hive-1":1}})");
    EXPECT_EQ(h.call("pty_kill", R"({"id":")" + id + R"("})").json, "null");
    ASSERT_TRUE(eventually([&] { return exit_payload(id).has_value(); }));
    EXPECT_EQ(*exit_payload(id), R"({"code":null,"signal":"SIGHUP"})");
    // Polled separately from the exit event, since seeing the event does not by itself show that
    // the session has left the pool's count.
    ASSERT_TRUE(eventually([&] { return h.call("read_pty_pool_stats").json == R"({"count":0,"limit":64,"per_hive":{}})"; }));
}

TEST_F(PtyCommandsTest, AChildThatExitsReportsItsCode) {
    manage_pool();
    const std::string id = spawn(R"(["-c","exit 7"])");
    ASSERT_TRUE(eventually([&] { return exit_payload(id).has_value(); }));
    EXPECT_EQ(*exit_payload(id), R"({"code":7,"signal":null})");
}

TEST_F(PtyCommandsTest, MultiByteCharactersCutByTheBatchesArriveWhole) {
    manage_pool();
    std::string text;
    // Each pair is a four-byte and a three-byte character, 7 bytes, for 105000 bytes in all. Cuts
    // at round sizes thus tend to fall inside a character: offset 32768 is 4681 pairs plus one
    // byte, just after the first byte of a bee.
    for (int i = 0; i < 30000; ++i) text += i % 2 ? "\xE2\x9C\x93" : "\xF0\x9F\x90\x9D";
    write_file(root / "text.txt", text);
    // The session starts in `root`, which is how `cat` finds the file by its bare name.
    const std::string id = spawn(R"(["-c","stty raw -echo; cat text.txt"])");
    ASSERT_TRUE(eventually([&] { return output(id).size() >= text.size(); }));
    EXPECT_TRUE(output(id) == text);
    for (const auto& event : data_events(id))
        EXPECT_EQ(event.find("\xEF\xBF\xBD"), std::string::npos) << "a replacement mark: a character was cut";
    // Without several events there would have been no cuts, and the search for replacement marks
    // would prove nothing.
    EXPECT_GT(data_events(id).size(), 2u);
}

TEST_F(PtyCommandsTest, ErrorsAnswerTheirExactPayloads) {
    manage_pool();
    const std::string not_found = R"({"kind":"not_found","message":"pty not found: 0000"})";
    EXPECT_EQ(h.call("pty_write", R"({"id":"0000","data":[]})").json, not_found);
    EXPECT_EQ(h.call("pty_resize", R"({"id":"0000","cols":80,"rows":24})").json, not_found);
    EXPECT_EQ(h.call("pty_kill", R"({"id":"0000"})").json, not_found);
    EXPECT_EQ(h.call("pty_ack", R"({"id":"0000","units":10})").json, not_found);
    // Naming a hive with no sessions is not an error: the answer is the number 0, where an unknown
    // session id gives `not_found`.
    EXPECT_EQ(h.call("pty_kill_hive", R"({"hiveId":"HIVE-1"})").json, "0");

    const std::string outside = R"({"kind":"cwd_outside_hive_root","message":"cwd is outside every registered Hive root"})";
    TempDir elsewhere;
    // A real directory beside the root, an empty path, and a directory that contains the root
    // without being inside it.
    for (const std::string& cwd : {elsewhere.str(), std::string(""), std::string("/")}) {
        auto answer = h.call("pty_spawn", opts(cwd));
        EXPECT_FALSE(answer.ok) << cwd;
        EXPECT_EQ(answer.json, outside) << cwd;
    }
    roots->unregister("hive-1");
    // The same directory is accepted while its root is registered, so the refusal here comes from
    // the unregistering alone. The stats below then show that no refused spawn left a session
    // behind.
    EXPECT_EQ(h.call("pty_spawn", opts(root.str())).json, outside);
    EXPECT_EQ(h.call("read_pty_pool_stats").json, R"({"count":0,"limit":64,"per_hive":{}})");
}

// The page's side of flow control, on unless the page says otherwise: it
// acknowledges the UTF-16 length of each event's text. Without those acks the
// output stops at the window; with them, all of it arrives, then the exit.
TEST_F(PtyCommandsTest, AFlowControlledSessionGoesOnAsThePageAcknowledgesItsEvents) {
    manage_pool();
    std::string text;
    // Twice the window in bytes still exceeds one window in UTF-16 units, though "é" is two bytes
    // for one unit and the bee four bytes for two. Every ninth row adds two bytes that are never
    // valid UTF-8, each arriving as one replacement mark.
    for (int i = 0; text.size() < 2 * pty::kFlowWindow; ++i)
        text += "row " + std::to_string(i) + " \xC3\xA9\xF0\x9F\x90\x9D" + (i % 9 == 0 ? "\xFF\xFE" : "") + "\n";
    write_file(root / "text.txt", text);
    // Raw mode also stops the terminal from turning each "\n" into "\r\n", which would break the
    // exact comparison at the end.
    const std::string id = spawn(R"(["-c","stty raw -echo; cat text.txt"])");
    auto units_arrived = [&] {
        std::uint64_t units = 0;
        for (const auto& event : data_events(id))
            for (const char ch : event) {
                const auto c = static_cast<unsigned char>(ch);
                // Counts UTF-16 units from UTF-8: a byte that isn't a continuation starts a
                // character and counts one, and a lead byte from F0 up counts one more for the
                // surrogate pair. So C3 A9 gives 1 and F0 9F 90 9D gives 2.
                units += ((c & 0xC0) != 0x80 ? 1 : 0) + (c >= 0xF0 ? 1 : 0);
            }
        return units;
    };
    ASSERT_TRUE(eventually([&] { return units_arrived() >= pty::kFlowWindow; }));
    // Leaves time for output to run past the window if nothing were holding it back; the bound
    // below allows one further read beyond it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_LE(units_arrived(), pty::kFlowWindow + pty::kFlowReadSize);
    EXPECT_FALSE(exit_payload(id));

    std::uint64_t acked = 0;
    while (!exit_payload(id)) {
        ASSERT_TRUE(eventually([&] { return units_arrived() > acked || exit_payload(id).has_value(); }));
        // Taken once and used for both the ack and the new total. Events that arrive after this
        // line are counted in the next round, so no unit is acknowledged twice or skipped.
        const std::uint64_t arrived = units_arrived();
        auto answer = h.call("pty_ack", R"({"id":")" + id + R"(","units":)" + std::to_string(arrived - acked) + "}");
        // The session may end between the poll and the ack, so an error is accepted, but only once
        // the exit has been recorded.
        EXPECT_TRUE(answer.json == "null" || exit_payload(id)) << answer.json;
        acked = arrived;
    }
    EXPECT_TRUE(output(id) == util::utf8_lossy(text));
    EXPECT_EQ(*exit_payload(id), R"({"code":0,"signal":null})");
    EXPECT_EQ(h.app->events().back().name, "pty:exit:" + id) << "the exit comes last";
}

TEST_F(PtyCommandsTest, ASessionWithoutFlowControlAcceptsAndIgnoresAcks) {
    manage_pool();
    const std::string id = spawn("[]", R"(,"flow_control":false)");
    EXPECT_EQ(h.call("pty_ack", R"({"id":")" + id + R"(","units":0})").json, "null");
    // The largest u64 must pass the argument check and leave the session working, as the echo
    // below confirms.
    EXPECT_EQ(h.call("pty_ack", R"({"id":")" + id + R"(","units":18446744073709551615})").json, "null");
    h.call("pty_write", R"({"id":")" + id + R"(","data":)" + bytes_json("echo still-$((1+1))\n") + "}");
    ASSERT_TRUE(eventually([&] { return output(id).find("still-2") != std::string::npos; }));
    h.call("pty_kill", R"({"id":")" + id + R"("})");
    ASSERT_TRUE(eventually([&] { return exit_payload(id).has_value(); }));
}

// An interactive shell with job control hands the terminal to each foreground job
// and takes it back at its prompt; pty_foreground follows it.
TEST_F(PtyCommandsTest, TheForegroundProgramIsNamedWhileItRunsAndNullAtThePrompt) {
    manage_pool();
    // A prompt set through the environment gives the test a known text to wait for; `-i` makes the
    // shell interactive.
    const std::string id = spawn(R"(["-i"])", R"(,"env":{"PS1":"ready> "})");
    const std::string ask = R"({"id":")" + id + R"("})";
    auto type = [&](std::string_view line) {
        h.call("pty_write", R"({"id":")" + id + R"(","data":)" + bytes_json(line) + "}");
    };
    ASSERT_TRUE(eventually([&] { return output(id).find("ready> ") != std::string::npos; })) << output(id);
    EXPECT_EQ(h.call("pty_foreground", ask).json, "null") << "the shell waits at its prompt";

    struct Job {
        std::string line, name;
    };
    // A program of its own, and a pipeline whose group is named after its first member.
    for (const Job& job : {Job{"sleep 300\n", "sleep"}, Job{"cat | sort\n", "cat"}}) {
        type(job.line);
        // Until the job's first process has started its program, the group is the
        // shell's fork and carries the shell's name: wait for the program's.
        std::string answer;
        // Declared outside the lambda because the group id is read from it after the poll has
        // succeeded. An answer that doesn't parse becomes a null value, which simply counts as not
        // named yet.
        std::optional<json::Value> program;
        auto named = [&] {
            answer = h.call("pty_foreground", ask).json;
            program = json::parse(answer).value_or(json::Value());
            const json::Value* name = program->is_object() ? program->find("name") : nullptr;
            return name != nullptr && name->is_string() && name->as_string() == job.name;
        };
        ASSERT_TRUE(eventually(named)) << job.line << answer;
        const auto group = static_cast<pid_t>(program->find("pgid")->as_uint());
        // A process group's id is the pid of its leader, so this holds only while that leader is
        // alive. In `cat | sort` that is `cat`, which keeps waiting for terminal input.
        EXPECT_EQ(::getpgid(group), group) << "a live group of its own";
        EXPECT_NE(group, ::getpgid(0)) << "not the tests' own group";

        type("\x03");  // Ctrl+C ends the job and the shell takes the terminal back
        // The next job must not be typed before this: until the shell has the terminal back, the
        // line could be read by the job that is ending.
        ASSERT_TRUE(eventually([&] { return h.call("pty_foreground", ask).json == "null"; })) << job.line;
    }

    type("exit\n");
    ASSERT_TRUE(eventually([&] { return exit_payload(id).has_value(); }));
    // The exit event and the session's removal are awaited separately; after removal the id is
    // answered like one that never existed.
    ASSERT_TRUE(eventually([&] { return !h.call("pty_foreground", ask).ok; }));
    EXPECT_EQ(h.call("pty_foreground", ask).json, R"({"kind":"not_found","message":"pty not found: )" + id + R"("})");
}

TEST_F(PtyCommandsTest, TheLimitRefusesASpawnBeyondIt) {
    manage_pool(1);
    // This shell sits waiting for input, so it holds the only slot while the second spawn is
    // tried.
    const std::string id = spawn();
    auto refused = h.call("pty_spawn", opts(root.str()));
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.json, R"({"kind":"limit_exceeded","message":"limit exceeded: max 1"})");
    h.call("pty_kill", R"({"id":")" + id + R"("})");
    ASSERT_TRUE(eventually([&] { return exit_payload(id).has_value(); }));
}

TEST_F(PtyCommandsTest, MalformedArgumentsFailBeforeTheBody) {
    manage_pool();
    struct Case {
        std::string command, args, error;
    };
    // No session "x" exists, yet the expected errors concern the arguments and not a missing pty,
    // so decoding must come before the lookup. The numbers sit just outside or well outside their
    // types: 256 is one above the largest u8, and 70000 is above the u16 maximum of 65535.
    const Case cases[] = {
        {"pty_resize", R"({"id":"x","cols":70000,"rows":24})",
         "invalid args `cols` for command `pty_resize`: invalid value: integer `70000`, expected u16"},
        {"pty_resize", R"({"id":"x","cols":-1,"rows":24})",
         "invalid args `cols` for command `pty_resize`: invalid value: integer `-1`, expected u16"},
        {"pty_resize", R"({"id":"x","cols":80.5,"rows":24})",
         "invalid args `cols` for command `pty_resize`: invalid type: floating point `80.5`, expected u16"},
        {"pty_write", R"({"id":"x","data":"abc"})",
         "invalid args `data` for command `pty_write`: invalid type: string \"abc\", expected a sequence"},
        {"pty_write", R"({"id":"x","data":[27,256]})",
         "invalid args `data` for command `pty_write`: invalid value: integer `256`, expected u8"},
        {"pty_spawn", R"({"opts":"sh"})",
         "invalid args `opts` for command `pty_spawn`: invalid type: string \"sh\", expected struct SpawnOpts"},
        {"pty_kill", "{}", "invalid args `id` for command `pty_kill`: command pty_kill missing required key id"},
        {"pty_foreground", "{}",
         "invalid args `id` for command `pty_foreground`: command pty_foreground missing required key id"},
        {"pty_foreground", R"({"id":null})",
         "invalid args `id` for command `pty_foreground`: invalid type: null, expected a string"},
        {"pty_ack", R"({"units":1})", "invalid args `id` for command `pty_ack`: command pty_ack missing required key id"},
        {"pty_ack", R"({"id":"x"})",
         "invalid args `units` for command `pty_ack`: command pty_ack missing required key units"},
        {"pty_ack", R"({"id":"x","units":-1})",
         "invalid args `units` for command `pty_ack`: invalid value: integer `-1`, expected u64"},
        {"pty_ack", R"({"id":"x","units":1.5})",
         "invalid args `units` for command `pty_ack`: invalid type: floating point `1.5`, expected u64"},
        {"pty_ack", R"({"id":"x","units":"7"})",
         "invalid args `units` for command `pty_ack`: invalid type: string \"7\", expected u64"},
        {"pty_ack", R"({"id":7,"units":1})",
         "invalid args `id` for command `pty_ack`: invalid type: integer `7`, expected a string"},
        {"pty_spawn", R"({"opts":{"hive_id":"h","cmd":"sh","cwd":"/","cols":80,"rows":24,"flow_control":"yes"}})",
         "invalid args `opts` for command `pty_spawn`: invalid type: string \"yes\", expected a boolean"},
    };
    for (const auto& c : cases) {
        auto answer = h.call(c.command, c.args);
        EXPECT_FALSE(answer.ok);
        // These errors are plain JSON strings, unlike the `kind` and `message` objects of the
        // command bodies. `to_string` adds the quotes and escapes those inside, as around "abc".
        EXPECT_EQ(answer.json, json::to_string(json::Value(c.error))) << c.command << " " << c.args;
    }
}

TEST_F(PtyCommandsTest, DetectShellsAnswersAListWhoseFirstEntryIsTheDefault) {
    auto answer = h.call("detect_shells");
    ASSERT_TRUE(answer.ok);
    auto shells = json::parse(answer.json);
    // Must stop the test on failure, since `list[0]` is read below without another check.
    ASSERT_TRUE(shells && shells->is_array() && !shells->as_array().empty()) << answer.json;
    const auto& list = shells->as_array();
    EXPECT_TRUE(list[0].find("is_default")->as_bool());
    for (std::size_t i = 1; i < list.size(); ++i) EXPECT_FALSE(list[i].find("is_default")->as_bool());
}

TEST_F(PtyCommandsTest, WithoutThePoolTheCommandsSayWhichStateIsMissing) {
    // `manage_pool` is deliberately not called, and the arguments are valid, so the absent state
    // is the only thing left to report.
    auto answer = h.call("pty_kill", R"({"id":"x"})");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json, json::to_string(json::Value(
                               "state not managed for field `pool` on command `pty_kill`. You must register the "
                               "state before using this command")));
}

}  // namespace
}  // namespace quellorn::testing
