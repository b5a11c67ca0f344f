// The same queries through ripgrep and through the in-process search, on the
// same fixture trees: the hits must agree, except where the case documents how
// and why the in-process search differs (the README lists those differences).
#include <gtest/gtest.h>

#include "search_cases.hpp"

namespace quellorn::testing {
namespace {

struct Searched {
    std::vector<std::string> hits;
    std::string done;
    std::vector<SearchEvent> events;
};

Searched search_with(const search::RgLookup& lookup, const SearchCase& c, const std::string& id,
                     const std::string& root_below_hive = "") {
    SearchHarness harness(lookup);
    write_case(c, harness.hive.path());
    auto opts = harness.opts(id, "");
    c.options(opts);
    if (!root_below_hive.empty()) opts.root = harness.hive / root_below_hive;
    auto events = harness.run(opts);
    EXPECT_EQ(count_named(events, "rg:done:"), 1u);
    EXPECT_EQ(events.back().name, "rg:done:" + id);
    EXPECT_EQ(harness.searches->size(), 0u);
    return {hit_payloads(events), done_without_duration(events), events};
}

class Parity : public ::testing::TestWithParam<SearchCase> {
protected:
    TempDir no_rg{"quellorn-no-rg"};
};

TEST_P(Parity, TheInProcessSearchAgreesWithRgOrDiffersAsDocumented) {
    const SearchCase& c = GetParam();
    const Searched rg = search_with(rg_beside_program(), c, "parity");
    const Searched fallback = search_with(rg_nowhere(no_rg.path()), c, "parity");

    ASSERT_FALSE(fallback.events.empty());
    EXPECT_EQ(fallback.events.front().name, "rg:fallback:parity");
    EXPECT_EQ(count_named(rg.events, "rg:fallback:"), 0u);
    if (!c.fallback_hits) {
        EXPECT_EQ(fallback.hits, rg.hits);
    } else {
        SCOPED_TRACE(c.difference);
        std::vector<std::string> expected;
        for (const auto& h : *c.fallback_hits) expected.push_back(to_json(h));
        EXPECT_EQ(fallback.hits, expected);
        EXPECT_NE(fallback.hits, rg.hits) << "the documented difference no longer shows";
    }
    EXPECT_EQ(fallback.done, done_json("parity", fallback.hits.size(), false, true));
}

INSTANTIATE_TEST_SUITE_P(Cases, Parity, ::testing::ValuesIn(search_cases()),
                         [](const auto& info) { return info.param.name; });

// A search below the hive's top, or of one file, names its files relative to
// the folder searched, the same way on both sides.
TEST_F(Parity, RootsBelowTheHiveNameFilesFromTheRoot) {
    const SearchCase tree{"roots",
                          {{"top.txt", "needle\n"}, {"src/lib/a.txt", "needle\n"}, {"src/b.txt", "x needle\n"}},
                          [](auto& o) { o.pattern = "needle"; },
                          {}};
    const struct {
        std::string root;
        std::vector<search::SearchHit> hits;
    } cases[] = {
        {"src", {hit("b.txt", 1, "x needle", {{2, 8}}), hit("lib/a.txt", 1, "needle", {{0, 6}})}},
        {"src/lib/a.txt", {hit("", 1, "needle", {{0, 6}})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        std::vector<std::string> expected;
        for (const auto& h : c.hits) expected.push_back(to_json(h));
        EXPECT_EQ(search_with(rg_beside_program(), tree, "root", c.root).hits, expected);
        EXPECT_EQ(search_with(rg_nowhere(no_rg.path()), tree, "root", c.root).hits, expected);
    }
}

}  // namespace
}  // namespace quellorn::testing
