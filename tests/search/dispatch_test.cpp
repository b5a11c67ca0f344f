// rg_search and rg_cancel through the dispatcher, as the page calls them: the
// options in either form, the argument errors (an id that cannot name events
// among them) before anything starts, and the answers of both commands.
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/commands/command_groups.hpp"
#include "fs/hive_roots.hpp"
#include "search/active_searches.hpp"
#include "search_harness.hpp"
#include "../app/harness.hpp"

namespace quellorn::testing {
namespace {

// SetUp registers one hive folder with a single matching file. Each test then calls use_lookup
// before its first rg_search, to choose whether rg can be found. Members are destroyed in reverse
// order, so the harness goes before the folders it searches.
class SearchDispatch : public ::testing::Test {
protected:
    void SetUp() override {
        harness.states.manage(roots);
        // Searches are confined to registered roots; without this the valid ones would be refused
        // as /etc is below.
        ASSERT_TRUE(roots->register_root("hive-1", hive.path()).has_value());
        write_file(hive / "a.txt", "one needle\n");
    }

    void use_lookup(search::RgLookup lookup) {
        harness.states.manage(std::make_shared<search::ActiveSearches>(std::move(lookup), search::WarningSink{}));
    }

    // The events of `id` once its "rg:done:" has arrived (a minute at most).
    std::vector<RecordingApp::Event> events_when_done(const std::string& id) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < give_up) {
            auto events = of(id);
            // The done event must be the last one of its id. If another followed it, this would
            // not hold and the wait would run out.
            if (!events.empty() && events.back().name == "rg:done:" + id) return events;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Adds a failure without stopping, then returns what did arrive, so the caller's own
        // checks can show how far the search got.
        ADD_FAILURE() << "no rg:done: for " << id;
        return of(id);
    }

    std::vector<RecordingApp::Event> of(const std::string& id) const {
        std::vector<RecordingApp::Event> out;
        // Event names end in a colon and the id, as in "rg:hit:fb". Matching with the colon keeps
        // an id from also catching a longer one that merely ends in the same letters.
        for (auto& e : harness.app->events())
            if (e.name.ends_with(":" + id)) out.push_back(e);
        return out;
    }

    TempDir hive{"quellorn-hive"};
    TempDir no_rg{"quellorn-no-rg"};
    std::shared_ptr<fs::HiveRoots> roots = std::make_shared<fs::HiveRoots>();
    DispatchHarness harness{app::commands::search_commands()};
};

TEST_F(SearchDispatch, TheOptionsComeAsAnObjectOrAsAnArrayOfThirteen) {
    use_lookup(rg_beside_program());
    const std::string root = hive.path();
    // The pattern is in capitals and the file in small letters, so a hit proves that the case
    // option was read, by its name in the object and by its position in the array.
    const struct {
        std::string id;
        std::string opts;
    } cases[] = {
        {"object", R"({"searchId":"object","pattern":"NEEDLE","root":")" + root + R"(","caseInsensitive":true,"maxResults":null})"},
        {"array", R"(["array","NEEDLE",")" + root + R"(",true,false,false,[],[],null,false,false,0,0])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Answer answer = harness.call("rg_search", R"({"opts":)" + c.opts + "}");
        ASSERT_TRUE(answer.ok) << answer.json;
        EXPECT_EQ(answer.json, R"({"searchId":")" + c.id + R"("})");
        auto events = events_when_done(c.id);
        // One hit and the done event. A fallback notice would make it three.
        ASSERT_EQ(events.size(), 2u);
        // The column counts from 1 while the match offsets count from 0 with an exclusive end.
        // "one " takes four characters, so the six of "needle" start at column 5 and span 4 to 10.
        EXPECT_EQ(events[0].payload,
                  R"({"file":"a.txt","line":1,"column":5,"text":"one needle","matches":[{"start":4,"end":10}],"contextBefore":[],"contextAfter":[]})");
    }
}

TEST_F(SearchDispatch, BadOptionsAreRefusedBeforeAnySearchStarts) {
    use_lookup(rg_beside_program());
    const std::string root = hive.path();
    // In order: no root, an id with a space, an id with colons, an id of 129 characters, a number
    // given as text, and a root outside the hive. The first five fail while the arguments are read
    // and answer with a plain string; the last has valid arguments and answers with an object
    // carrying a code.
    const struct {
        std::string opts;
        std::string failure;  // the start of the answer
    } cases[] = {
        {R"({"searchId":"x","pattern":"a"})", R"("invalid args `opts` for command `rg_search`: )"},
        {R"({"searchId":"a b","pattern":"a","root":")" + root + R"("})", R"("invalid args `opts` for command `rg_search`: )"},
        {R"({"searchId":"rg:done:x","pattern":"a","root":")" + root + R"("})", R"("invalid args `opts` for command `rg_search`: )"},
        {R"({"searchId":")" + std::string(129, 'a') + R"(","pattern":"a","root":")" + root + R"("})", R"("invalid args `opts` for command `rg_search`: )"},
        {R"({"searchId":"x","pattern":"a","root":")" + root + R"(","maxResults":"5"})", R"("invalid args `opts` for command `rg_search`: )"},
        {R"({"searchId":"x","pattern":"a","root":"/etc"})", R"({"code":"sandbox","message":)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opts);
        Answer answer = harness.call("rg_search", R"({"opts":)" + c.opts + "}");
        EXPECT_FALSE(answer.ok);
        // Only the start is compared, because the detail after it differs from case to case.
        EXPECT_EQ(answer.json.substr(0, c.failure.size()), c.failure) << answer.json;
    }
    Answer missing = harness.call("rg_search", "{}");
    EXPECT_EQ(missing.json, R"("invalid args `opts` for command `rg_search`: command rg_search missing required key opts")");
    // No refused call may have emitted anything, not even a done event for its id.
    EXPECT_TRUE(harness.app->events().empty());
}

TEST_F(SearchDispatch, WithoutRgTheFallbackIsAnnouncedBeforeTheAnswer) {
    use_lookup(rg_nowhere(no_rg.path()));
    Answer answer = harness.call("rg_search", R"({"opts":{"searchId":"fb","pattern":"needle","root":")" + hive.path() + R"("}})");
    ASSERT_TRUE(answer.ok) << answer.json;
    // Read straight after the answer, without waiting, so the notice must have been sent before
    // the call returned. Later events may already be there too, which is why only the front is
    // checked.
    auto at_answer = of("fb");
    ASSERT_FALSE(at_answer.empty());
    EXPECT_EQ(at_answer.front().name, "rg:fallback:fb");
    EXPECT_EQ(at_answer.front().payload, "null");

    auto events = events_when_done("fb");
    // The notice, the one hit and the done event. The done payload repeats that the fallback was
    // used.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].name, "rg:hit:fb");
    EXPECT_NE(events[2].payload.find(R"("totalHits":1,)"), std::string::npos) << events[2].payload;
    EXPECT_NE(events[2].payload.find(R"("fallbackUsed":true})"), std::string::npos) << events[2].payload;

    // Cancelling a search that is no longer running is not an error: the call succeeds and answers
    // false.
    Answer cancel = harness.call("rg_cancel", R"({"searchId":"fb"})");
    EXPECT_TRUE(cancel.ok);
    EXPECT_EQ(cancel.json, "false");  // it had ended
}

}  // namespace
}  // namespace quellorn::testing
