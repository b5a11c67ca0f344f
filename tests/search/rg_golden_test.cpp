// Searches run by the real ripgrep on small fixture trees: the hits and the end
// each search sends, context lines, the 500-character cut, offsets counted in
// characters (two-byte and four-byte ones), binary, non-UTF-8, ignored and
// hidden files, and the options that become ripgrep's arguments.
#include <gtest/gtest.h>

#include "search_cases.hpp"

namespace quellorn::testing {
namespace {

class RgGolden : public ::testing::TestWithParam<SearchCase> {};

TEST_P(RgGolden, SendsTheExpectedHitsThenOneDone) {
    const SearchCase& c = GetParam();
    SearchHarness harness(rg_beside_program());
    write_case(c, harness.hive.path());
    auto opts = harness.opts("golden", "");
    c.options(opts);

    auto events = harness.run(opts);
    std::vector<std::string> expected;
    for (const auto& h : c.rg_hits) expected.push_back(to_json(h));
    EXPECT_EQ(hit_payloads(events), expected);
    EXPECT_EQ(count_named(events, "rg:fallback:"), 0u);
    EXPECT_EQ(events.back().name, "rg:done:golden");
    EXPECT_EQ(done_without_duration(events), done_json("golden", c.rg_hits.size(), false, false));
    EXPECT_EQ(count_named(events, "rg:done:"), 1u);
    EXPECT_EQ(harness.searches->size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, RgGolden, ::testing::ValuesIn(search_cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quellorn::testing
