// The ripgrep runner around the stream: the hit cap kills and reaps rg and says
// truncated, a cancel answers once rg has exited and one done still follows, a
// search that reuses a running search's id ends the old one first, the program's
// end stops every search, and the command's refusals send no event.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "json/writer.hpp"
#include "search/rg_stream.hpp"
#include "search_cases.hpp"

namespace quellorn::testing {
namespace {

// Each entry is expected to begin with the process name and a colon; whatever follows the colon is
// ignored.
bool has_rg(const std::vector<std::string>& children) {
    for (const auto& child : children)
        if (child.starts_with("rg:")) return true;
    return false;
}

// The reserve covers the text plus one newline per line, so appending thousands of lines does not
// reallocate.
std::string lines_of(const std::string& text, std::size_t count) {
    std::string out;
    out.reserve(text.size() * count + count);
    for (std::size_t i = 0; i < count; ++i) out += text + "\n";
    return out;
}

// GoogleTest builds a new fixture for each test, so hive, events, warnings and registered searches
// start afresh and ids may repeat between tests.
class RgRunner : public ::testing::Test {
protected:
    // A root that ripgrep opens and then waits on until the test ends it.
    std::string blocking_root(const std::string& name = "pipe") {
        // Opening a FIFO for reading blocks until a writer opens it, and no test here does. The
        // search therefore cannot finish by itself before the test acts on it. mkfifo fails on an
        // existing path, so a second pipe in the same hive needs another name.
        const std::string fifo = harness.hive / name;
        EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        return fifo;
    }
    SearchHarness harness{rg_beside_program()};
};

TEST_F(RgRunner, TheHitCapKillsRgAndSaysTruncated) {
    const struct {
        std::size_t matching_lines;
    } cases[] = {{search::MAX_SEARCH_HITS}, {search::MAX_SEARCH_HITS + 1}, {search::MAX_SEARCH_HITS + 5000}};
    // Numbers the searches, giving each round its own id and its own file name.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.matching_lines);
        const std::string id = "cap-" + std::to_string(n++);
        harness.write(id + ".txt", lines_of("x", c.matching_lines));
        auto opts = harness.opts(id, "x");
        // Files of earlier rounds are still in the hive. Without this glob their matching lines
        // would count towards the cap, and the round would no longer test its own line count.
        opts.glob = {id + ".txt"};
        auto events = harness.run(opts);
        EXPECT_EQ(count_named(events, "rg:hit:"), search::MAX_SEARCH_HITS);
        // Exactly as many hits as the cap also ends as truncated: the cap was reached.
        EXPECT_EQ(done_without_duration(events), done_json(id, search::MAX_SEARCH_HITS, true, false));
    }
    // Looks at the child processes recorded for the done events rather than those alive now, so an
    // rg that outlived its done event and exited shortly afterwards is still noticed.
    for (const auto& children : harness.app->children_at_done()) EXPECT_FALSE(has_rg(children));
    EXPECT_EQ(harness.searches->size(), 0u);
}

TEST_F(RgRunner, CancelAnswersOnceRgHasExitedAndOneDoneFollows) {
    auto opts = harness.opts("slow", "x");
    opts.root = blocking_root();
    ASSERT_TRUE(harness.start(opts).has_value());
    // Shows that rg is really running first. Without this, the check after the cancel would also
    // pass if rg had never started.
    EXPECT_TRUE(has_rg(child_processes()));

    EXPECT_TRUE(search::rg_cancel("slow", *harness.searches));
    EXPECT_FALSE(has_rg(child_processes()));  // killed and reaped before the answer
    auto events = harness.app->wait_done("slow");
    // The done is the only event: no hit and no fallback notice came with it.
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(done_without_duration(events), done_json("slow", 0, false, false));

    // The id is no longer registered once the search has ended, so a second cancel finds nothing,
    // just like an id that was never used. Neither call may add another event, which the last
    // check confirms.
    EXPECT_FALSE(search::rg_cancel("slow", *harness.searches));
    EXPECT_FALSE(search::rg_cancel("never-started", *harness.searches));
    EXPECT_EQ(harness.app->of("slow").size(), 1u);
}

TEST_F(RgRunner, ASearchUnderARunningSearchsIdEndsTheOldOneFirst) {
    auto first = harness.opts("same", "x");
    // The first search waits on the pipe, so it is certainly still running when its id is taken
    // over, and it can never report a.txt.
    first.root = blocking_root();
    ASSERT_TRUE(harness.start(first).has_value());

    harness.write("a.txt", "x\n");
    auto second = harness.opts("same", "x");
    // Keeps the second search to the one file, leaving out the pipe that still lies in the hive.
    second.glob = {"a.txt"};
    ASSERT_TRUE(harness.start(second).has_value());
    // Both searches report under one id, so the wait is for two done events. Stopping at the first
    // would miss the new search's results.
    auto events = harness.app->wait_done("same", 2);

    // The old search's end, then the new search's hit and end: never mixed.
    ASSERT_EQ(events.size(), 3u);
    // Each done is passed in a list of its own because done_without_duration stops at the first
    // one it finds. Given all three events, it would return the old search's end both times.
    EXPECT_EQ(done_without_duration({events[0]}), done_json("same", 0, false, false));
    EXPECT_EQ(events[1].name, "rg:hit:same");
    EXPECT_EQ(done_without_duration({events[2]}), done_json("same", 1, false, false));
    EXPECT_FALSE(has_rg(child_processes()));
    EXPECT_EQ(harness.searches->size(), 0u);
}

TEST_F(RgRunner, TheProgramsEndStopsEverySearch) {
    auto opts = harness.opts("left", "x");
    opts.root = blocking_root();
    ASSERT_TRUE(harness.start(opts).has_value());
    // Nothing cancels the search by id here; stop_all alone has to end it. As with a cancel, rg
    // must be gone when the call returns, and the search still sends its done.
    harness.searches->stop_all();
    EXPECT_FALSE(has_rg(child_processes()));
    EXPECT_EQ(done_without_duration(harness.app->wait_done("left")), done_json("left", 0, false, false));

    // A search started after the end began is stopped at once.
    auto late = harness.opts("late", "x");
    // The first pipe still exists, so this one needs its own name. It blocks as well, which means
    // the done below can only come from the search being stopped, not from rg finishing.
    late.root = blocking_root("pipe-2");
    // The late search is accepted, not refused: the caller gets an answer and then a done with
    // zero hits.
    ASSERT_TRUE(harness.start(late).has_value());
    EXPECT_EQ(done_without_duration(harness.app->wait_done("late")), done_json("late", 0, false, false));
    EXPECT_FALSE(has_rg(child_processes()));
}

TEST_F(RgRunner, RefusedSearchesSendNothingAndRegisterNothing) {
    const struct {
        std::string root;
        std::string pattern;
        bool regex;
        std::string error;
    } cases[] = {
        {"/etc", "x", false, R"({"code":"sandbox","message":"path escapes hive root"})"},
        {"", ")(", true, R"({"code":"invalid_regex","message":")("})"},
        {"", "(unclosed", true, R"({"code":"invalid_regex","message":"(unclosed"})"},
        // ripgrep takes repetitions RE2 cannot compile; the refusal says so.
        {"", "a{1001}", true,
         R"({"code":"invalid_regex","message":"ripgrep accepts the pattern a{1001} but the program's pattern check (RE2) does not: invalid repetition size: {1001}"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        // The same id serves every case, since a refused search must not leave it registered.
        auto opts = harness.opts("refused", c.pattern);
        // An empty root in the table keeps the root that the harness set, so only the first case
        // tests a path outside the hive.
        if (!c.root.empty()) opts.root = c.root;
        opts.regex = c.regex;
        auto started = harness.start(opts);
        ASSERT_FALSE(started.has_value());
        // The whole error is compared as JSON, so a changed code or message wording fails here.
        EXPECT_EQ(json::to_string(started.error().to_json_value()), c.error);
    }
    // Checked after the loop, so it covers every refusal: not even a done event may go out.
    EXPECT_TRUE(harness.app->all().empty());
    EXPECT_EQ(harness.searches->size(), 0u);
}

TEST_F(RgRunner, LinesRgCannotHaveWrittenAreSkippedWithAWarning) {
    // Feeds the line parser directly, with no rg process. One state serves all the cases, with
    // /hive as the root that paths are made relative to.
    search::RgStreamState state{harness.opts("lines", "x"), "/hive", harness.searches->warn(), {}, {}, 0};
    // The span 1 to 2 covers the x of "ax" and is zero-based with an exclusive end.
    const std::string match_data = R"({"path":{"text":"/hive/a.txt"},"lines":{"text":"ax\n"},"line_number":1,"submatches":[{"start":1,"end":2}]})";
    // A match whose path and lines are given as `path` and `lines`, its type
    // before its data or after it.
    auto match_with = [](const std::string& path, const std::string& lines, bool data_first = false) {
        // Both arguments are complete JSON values, not plain text. JSON members have no fixed
        // order, so data_first checks that data read before its type is known leads to the same
        // result.
        const std::string data = R"({"path":)" + path + R"(,"lines":)" + lines +
                                 R"(,"line_number":1,"submatches":[{"start":1,"end":2}]})";
        return data_first ? R"({"data":)" + data + R"(,"type":"match"})" : R"({"type":"match","data":)" + data + "}";
    };
    const std::string ax = R"({"text":"ax\n"})";
    const struct {
        std::string line;
        bool hit;
        std::string warning;  // the start of the warning's error, or none
    } cases[] = {
        {R"({"type":"match","data":)" + match_data + "}\n", true, ""},
        // Text or bytes: "text" wins, a repeated key keeps its last value, other members are read over.
        {match_with(R"({"bytes":"L2hpdmUvYQ==","text":"/hive/a.txt"})", ax), true, ""},
        {match_with(R"({"bytes":"L2hpdmUvYQ==","text":"/hive/a.txt"})", ax, true), true, ""},
        {match_with(R"({"text":5,"bytes":"L2hpdmUvYQ=="})", ax), false, ""},
        {match_with(R"({"text":"/hive/a.txt","text":{"a":[1]}})", ax), false, "error=data did not match any variant of untagged enum TextOrBytes"},
        {match_with(R"({"text":"/hive/a.txt","text":{"a":[1]}})", ax, true), false, "error=data did not match any variant of untagged enum TextOrBytes"},
        {match_with(R"({"text":{"a":1},"text":"/hive/a.txt"})", R"({"stats":{"n":[1,{"x":null}]},"text":"ax\n"})"), true, ""},
        {R"({"type":"match","data":{"path":{"text":"/hive/a.txt")", false, "error=EOF while parsing an object"},
        {R"({"data":)" + match_data + R"(,"type":"match"})" + "\r\n", true, ""},
        {R"(["match",)" + match_data + "]", true, ""},
        {R"({"type":"match","data":{"path":{"bytes":"L2hpdmUvYQ=="},"lines":{"text":"x\n"},"line_number":1,"submatches":[]}})", false, ""},
        {R"({"type":"context","data":{"path":{"text":"/hive/a.txt"},"lines":{"bytes":"eAo="},"line_number":2}})", false, ""},
        {R"({"type":"summary","data":{"anything":[1,2]}})", false, ""},
        {"\r\n", false, ""},
        {"", false, ""},
        {R"({"type":"progress","data":{}})", false, "error=unknown variant `progress`, expected one of `begin`, `match`, `context`, `end`, `summary`"},
        {R"({"type":"match","data":)" + match_data + "} x", false, "error=trailing characters"},
        {R"({"type":"begin","data":{"path":"/hive/a.txt"}})", false, "error=data did not match any variant of untagged enum TextOrBytes"},
        {R"({"type":"match","data":{"path":{"text":"/a"},"lines":{"text":"x"},"line_number":-1,"submatches":[]}})", false, "error=invalid value: integer `-1`, expected u64"},
        {R"({"type":"end"})", false, "error=missing field `data`"},
        {"not json", false, "error=expected ident"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Events and warnings pile up over the cases, so each case compares how much the totals
        // grew.
        const std::size_t hits_before = harness.app->all().size();
        const std::size_t warnings_before = harness.warnings.size();
        search::handle_rg_json_line(state, c.line, *harness.app);
        // A match can be held back while it waits for context lines. Flushing after every line
        // sends it now, so it counts for this case and not for the next.
        search::flush_pending_hit(state, *harness.app);
        EXPECT_EQ(harness.app->all().size() - hits_before, c.hit ? 1u : 0u);
        if (c.warning.empty()) {
            EXPECT_EQ(harness.warnings.size(), warnings_before);
        } else {
            // Must be an ASSERT, since the next lines read the last warning and need one to exist.
            ASSERT_EQ(harness.warnings.size(), warnings_before + 1);
            EXPECT_EQ(harness.warnings.back().message, "rg json parse failed");
            // Only the beginning is compared; the error may go on with further detail after the
            // expected text.
            EXPECT_EQ(harness.warnings.back().fields.substr(0, c.warning.size()), c.warning);
        }
    }
    // The first case's hit in full: /hive/ is stripped from the path, the newline is gone from the
    // text, and the zero-based start 1 becomes column 2.
    EXPECT_EQ(harness.app->all().front().payload,
              R"({"file":"a.txt","line":1,"column":2,"text":"ax","matches":[{"start":1,"end":2}],"contextBefore":[],"contextAfter":[]})");
}

// The root counts only as whole path components: /hivemind/a.txt is not below /hive and comes back
// unchanged, as does any other path outside. A trailing slash on the root makes no difference, the
// root itself gives an empty string, and a backslash stays part of the file name.
TEST(RelativeSlashPath, StripsTheRootNameByName) {
    const struct {
        const char* root;
        const char* path;
        const char* relative;
    } cases[] = {
        {"/hive", "/hive/src/a.txt", "src/a.txt"},
        {"/hive/", "/hive/a.txt", "a.txt"},
        {"/hive", "/hive", ""},
        {"/hive", "/hivemind/a.txt", "/hivemind/a.txt"},
        {"/hive", "/elsewhere/a.txt", "/elsewhere/a.txt"},
        {"/hive", "/hive/back\\slash.txt", "back\\slash.txt"},
        {"/", "/etc/hosts", "etc/hosts"},
    };
    for (const auto& c : cases) EXPECT_EQ(search::relative_slash_path(c.root, c.path), c.relative) << c.path;
}

}  // namespace
}  // namespace quellorn::testing
