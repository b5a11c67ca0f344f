// The in-process search on its own: how it is announced, what it does with a
// pattern or glob it cannot use, the hit cap, a cancel, links and files that are
// not regular, and lines far longer than any hit keeps.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "search/line_reader.hpp"
#include "search_cases.hpp"

namespace quellorn::testing {
namespace {

std::string lines_of(const std::string& text, std::size_t count) {
    std::string out;
    out.reserve((text.size() + 1) * count);
    for (std::size_t i = 0; i < count; ++i) out += text + "\n";
    return out;
}

class FallbackSearch : public ::testing::Test {
protected:
    TempDir no_rg{"quellorn-no-rg"};
    SearchHarness harness{rg_nowhere(no_rg.path())};
};

TEST_F(FallbackSearch, IsAnnouncedBeforeTheAnswerAndEndsQuietlyOnAnUnusablePattern) {
    harness.write("a.txt", "needle\n");
    const struct {
        std::string name;
        std::function<void(search::RgOpts&)> options;
        std::uint64_t hits;
    } cases[] = {
        {"usable", [](auto& o) { o.pattern = "needle"; }, 1},
        {"bad-regex", [](auto& o) { o.pattern = ")("; o.regex = true; }, 0},
        {"bad-include", [](auto& o) { o.pattern = "needle"; o.glob = {"["}; }, 0},
        {"bad-exclude", [](auto& o) { o.pattern = "needle"; o.exclude_glob = {"{a,b"}; }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto opts = harness.opts(c.name, "");
        c.options(opts);
        auto started = harness.start(opts);
        ASSERT_TRUE(started.has_value());
        EXPECT_EQ(started->search_id, c.name);
        // "rg:fallback:" went out before the answer.
        auto so_far = harness.app->of(c.name);
        ASSERT_FALSE(so_far.empty());
        EXPECT_EQ(so_far.front(), (SearchEvent{"rg:fallback:" + c.name, "null"}));

        auto events = harness.app->wait_done(c.name);
        EXPECT_EQ(count_named(events, "rg:fallback:"), 1u);
        EXPECT_EQ(count_named(events, "rg:hit:"), c.hits);
        EXPECT_EQ(done_without_duration(events), done_json(c.name, c.hits, false, true));
        if (c.hits == 0) {
            // A search that could not run took no time at all.
            EXPECT_EQ(events.back().payload, R"({"searchId":")" + c.name +
                                                 R"(","totalHits":0,"durationMs":0,"truncated":false,"fallbackUsed":true})");
        }
    }
    EXPECT_EQ(harness.searches->size(), 0u);
}

TEST_F(FallbackSearch, TheHitCapEndsTheSearchAsTruncated) {
    const std::size_t cases[] = {search::MAX_SEARCH_HITS, search::MAX_SEARCH_HITS + 1};
    for (std::size_t matching_lines : cases) {
        SCOPED_TRACE(matching_lines);
        const std::string id = "cap-" + std::to_string(matching_lines);
        harness.write(id + ".txt", lines_of("x", matching_lines));
        auto opts = harness.opts(id, "x");
        opts.glob = {id + ".txt"};
        auto events = harness.run(opts);
        EXPECT_EQ(count_named(events, "rg:hit:"), search::MAX_SEARCH_HITS);
        EXPECT_EQ(done_without_duration(events), done_json(id, search::MAX_SEARCH_HITS, true, true));
    }
}

TEST_F(FallbackSearch, ACancelStopsTheSearchAtTheNextLineAndOneDoneFollows) {
    harness.write("a.txt", lines_of("needle", 1000));
    harness.write("b.txt", lines_of("needle", 1000));
    harness.app->close_gate();
    ASSERT_TRUE(harness.start(harness.opts("stop", "needle")).has_value());
    harness.app->wait_at_closed_gate();  // the first hit is on its way, the search waits for it

    EXPECT_TRUE(search::rg_cancel("stop", *harness.searches));
    EXPECT_FALSE(search::rg_cancel("stop", *harness.searches));
    harness.app->open_gate();

    auto events = harness.app->wait_done("stop");
    // The hit under way still arrives; the held one and everything after it do not.
    EXPECT_EQ(count_named(events, "rg:hit:"), 1u);
    EXPECT_EQ(done_without_duration(events), done_json("stop", 1, false, true));
    EXPECT_EQ(harness.searches->size(), 0u);
}

TEST_F(FallbackSearch, FollowsOnlyLinksThatStayInsideTheHiveAndReadsOnlyRegularFiles) {
    TempDir outside{"quellorn-outside"};
    write_file(outside / "secret.txt", "needle outside\n");
    harness.write("inside/a.txt", "needle\n");
    const std::string hive = harness.hive.path();
    const struct {
        const char* link;
        std::string target;
    } links[] = {
        {"folder-link", hive + "/inside"},     // a folder inside the hive
        {"file-link", "inside/a.txt"},         // a file inside, relative
        {"out-folder", outside.path()},        // a folder outside
        {"out-file", outside / "secret.txt"},  // a file outside
        {"inside/loop", ".."},                 // the folder it is in: no endless walk
        {"broken", "missing.txt"},
    };
    for (const auto& l : links) ASSERT_EQ(::symlink(l.target.c_str(), (harness.hive / l.link).c_str()), 0) << l.link;
    ASSERT_EQ(::mkfifo((harness.hive / "fifo.txt").c_str(), 0600), 0);  // a read would wait for a writer

    const struct {
        bool follow;
        std::vector<search::SearchHit> hits;
    } cases[] = {
        {false, {hit("inside/a.txt", 1, "needle", {{0, 6}})}},
        {true,
         {hit("file-link", 1, "needle", {{0, 6}}), hit("folder-link/a.txt", 1, "needle", {{0, 6}}),
          hit("inside/a.txt", 1, "needle", {{0, 6}})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.follow);
        const std::string id = c.follow ? "follow" : "plain";
        auto opts = harness.opts(id, "needle");
        opts.follow_symlinks = c.follow;
        std::vector<std::string> expected;
        for (const auto& h : c.hits) expected.push_back(to_json(h));
        EXPECT_EQ(hit_payloads(harness.run(opts)), expected);
    }
}

TEST_F(FallbackSearch, LinesLongerThanTheReadLimitAreCutNotHeld) {
    const std::string huge(3 * search::kMaxLineBytes, 'x');
    harness.write("long.txt", "needle " + huge + "\nneedle two\n" + huge + "\xff\nneedle after a bad line\n");
    auto opts = harness.opts("long", "needle");
    opts.context_after = 1;
    const std::string cut = ("needle " + huge).substr(0, search::MAX_HIT_TEXT_CHARS);
    EXPECT_EQ(hit_payloads(harness.run(opts)),
              payloads({hit("long.txt", 1, cut, {{0, 6}}, {}, {"needle two"}),
                        hit("long.txt", 2, "needle two", {{0, 6}}, {}, {})}));
}

}  // namespace
}  // namespace quellorn::testing
