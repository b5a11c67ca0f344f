// The shell's own commands, through the real command table where nothing would
// be launched, and through their bodies with a recording launcher otherwise.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "harness.hpp"
#include "shell/shell_commands.hpp"

namespace quellorn::testing {
namespace {

// Stands in for the system opener, so accepted addresses and paths can be checked without starting
// a program. Tests pass fn() to the command bodies and then compare the launched list with what
// should have got through; commands that launch nothing run through the dispatcher, where replies
// and emitted events are checked instead. The returned function keeps a pointer to this object,
// which must therefore outlive it and stay in place. It reports success each time.
struct RecordingLauncher {
    std::vector<std::string> launched;
    shell::Launcher fn() {
        return [this](std::string_view text) -> std::expected<void, std::string> {
            launched.emplace_back(text);
            return {};
        };
    }
};

// The version is spelled out in the expected text, so a new program version has to be entered here
// as well.
TEST(ShellCommands, PingAnswersTheVersionEveryTime) {
    DispatchHarness h(app::command_table());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(h.call("ping").json, R"({"ok":true,"version":"0.7.10"})");
    // Arguments the command does not take are ignored.
    EXPECT_EQ(h.call("ping", R"({"x":1})").json, R"({"ok":true,"version":"0.7.10"})");
}

TEST(ShellCommands, OpenExternalAcceptsOnlyPlainWebAddresses) {
    struct Case {
        const char* url;
        const char* launched;  // nullptr: refused
    } cases[] = {
        {"  https://example.org/a?b=c \n", "https://example.org/a?b=c"},
        {"http://", "http://"},
        {"HTTPS://example.org", nullptr},
        {"Http://example.org", nullptr},
        {"mailto:someone@example.org", nullptr},
        {"file:///etc/passwd", nullptr},
        {"/usr/bin/xterm", nullptr},
        {"javascript:alert(1)", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        // A new launcher for each case, so that an address accepted earlier cannot hide or imitate
        // a launch in this one.
        RecordingLauncher launcher;
        auto result = shell::open_external_url(c.url, launcher.fn());
        if (c.launched) {
            EXPECT_TRUE(result) << c.url;
            EXPECT_EQ(launcher.launched, std::vector<std::string>{c.launched});
        } else {
            EXPECT_EQ(result.error(), "only http(s) URLs may be opened") << c.url;
            EXPECT_TRUE(launcher.launched.empty()) << c.url;
        }
    }
    // Through the dispatcher, refusals and argument errors come back as JSON strings.
    DispatchHarness h(app::command_table());
    // Only refused input goes this way, since an accepted address would reach the real opener.
    EXPECT_EQ(h.call("open_external", R"({"url":"ftp://x"})").json, R"("only http(s) URLs may be opened")");
    EXPECT_EQ(h.call("open_external", R"({})").json,
              R"("invalid args `url` for command `open_external`: command open_external missing required key url")");
}

TEST(ShellCommands, RevealNeedsAnExistingPath) {
    auto dir = std::filesystem::temp_directory_path() / ("reveal-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "a file.txt") << "x";

    RecordingLauncher launcher;
    // Outer blanks are trimmed before either check: blanks alone count as an empty path, and the
    // second error quotes the path without its spaces.
    EXPECT_EQ(shell::reveal_path(" \t ", launcher.fn()).error(), "path is empty");
    EXPECT_EQ(shell::reveal_path("  /nonexistent/q  ", launcher.fn()).error(), "path does not exist: /nonexistent/q");
    // Has to come before the accepted call, because the same launcher is used for both.
    EXPECT_TRUE(launcher.launched.empty());
    // The space inside the name survives the trimming. The launcher is given the file itself;
    // choosing its folder is left to the platform's reveal function.
    EXPECT_TRUE(shell::reveal_path(" " + (dir / "a file.txt").string() + " ", launcher.fn()));
    EXPECT_EQ(launcher.launched, std::vector<std::string>{(dir / "a file.txt").string()});
    std::filesystem::remove_all(dir);
}

// Line and column count from 1, so an absent, null or zero value becomes 1, while 42 and 7 go
// through unchanged. The path is trimmed, and a blank one is refused without an event. Arguments
// use filePath, but the event's payload uses file_path.
TEST(ShellCommands, EditorOpenAtEmitsTheEventWithOneBasedPositions) {
    struct Case {
        const char* args;
        const char* payload;  // nullptr: no event
        const char* reply;
    } cases[] = {
        {R"({"filePath":"src/a.ts"})", R"({"file_path":"src/a.ts","line":1,"column":1})", "null"},
        {R"({"filePath":"  src/a.ts ","line":0,"column":0})", R"({"file_path":"src/a.ts","line":1,"column":1})", "null"},
        {R"({"filePath":"b.rs","line":42,"column":7})", R"({"file_path":"b.rs","line":42,"column":7})", "null"},
        {R"({"filePath":"b.rs","line":null})", R"({"file_path":"b.rs","line":1,"column":1})", "null"},
        {R"({"filePath":"   "})", nullptr, R"("file_path is empty")"},
        {R"({"filePath":"b.rs","line":-1})", nullptr,
         R"("invalid args `line` for command `editor_open_at`: invalid value: integer `-1`, expected u32")"},
    };
    for (const auto& c : cases) {
        // Each case gets its own harness, so the event count covers this call alone. Reading
        // events() right after the reply relies on the command emitting before it answers.
        DispatchHarness h(app::command_table());
        EXPECT_EQ(h.call("editor_open_at", c.args).json, c.reply) << c.args;
        auto events = h.app->events();
        if (c.payload) {
            ASSERT_EQ(events.size(), 1u) << c.args;
            EXPECT_EQ(events[0].name, "editor:open-at");
            EXPECT_EQ(events[0].payload, c.payload);
        } else {
            EXPECT_TRUE(events.empty()) << c.args;
        }
    }
}

TEST(ShellCommands, SelfMemoryIsTheResidentSizeNow) {
    DispatchHarness h(app::command_table());
    auto answer = h.call("read_self_memory");
    ASSERT_TRUE(answer.ok) << answer.json;
    auto value = json::parse(answer.json).value();
    // The bound is 1048576 bytes. It also catches a wrong unit: a process of 8 MiB reported in KiB
    // would give 8192 and fail.
    EXPECT_GT(value.find("rss_bytes")->as_uint(), 1024u * 1024u);
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch()).count();
    // The cast to a signed type comes before the subtraction, because the stamp is normally a
    // little older than now and an unsigned difference would wrap around. A minute of slack is
    // allowed either way; a stamp in seconds would fail.
    EXPECT_LT(std::abs(static_cast<long long>(value.find("ts_ms")->as_uint()) - now), 60'000);
}

}  // namespace
}  // namespace quellorn::testing
