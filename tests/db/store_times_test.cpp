// Store operations whose outcome depends on the time they stamp: orderings
// within one second, caps over several seconds, the stamps they answer.
#include <gtest/gtest.h>

#include "db/store/editor_store.hpp"
#include "db/store/recent_store.hpp"
#include "db/store/wizard_store.hpp"
#include "db_test_support.hpp"
#include "store_fixture.hpp"

namespace quellorn::store {
namespace {

using testing::StoreTest;

// Calls the stores with a clock that reads the fixture's counter, so a test makes two calls share
// a second by leaving it alone and separates them by raising it. No test has to sleep, and the
// expected stamps are exact numbers. Outcomes are read from the returned record, from the list
// calls, or by counting rows directly when a list could hide a surplus.
class StoreTimes : public StoreTest {};

// Derives the path and name from the id, so "a" becomes "/p/a" and "Na", and adding the same id
// twice repeats the same data.
RecentHiveUpsert hive(const std::string& id) { return {id, "/p/" + id, "N" + id, "jade", std::nullopt, std::nullopt}; }

std::vector<std::string> recent_ids(db::Db& db, std::uint64_t limit) {
    std::vector<std::string> ids;
    auto listed = recent_hives_list(db, limit);
    // Keeps the order the store answers in, which is what the callers compare. The listing is
    // dereferenced unchecked, so it has to succeed.
    for (const auto& r : *listed) ids.push_back(r.hive_id);
    return ids;
}

TEST_F(StoreTimes, RecentHivesOfOneSecondRankByInsertion) {
    ASSERT_TRUE(recent_hives_add(*db, hive("a"), clock));
    ASSERT_TRUE(recent_hives_add(*db, hive("b"), clock));
    ASSERT_TRUE(recent_hives_add(*db, hive("c"), clock));
    EXPECT_EQ(recent_ids(*db, 10), (std::vector<std::string>{"c", "b", "a"}));
    // Refreshing an older row within the same second keeps its place.
    ASSERT_TRUE(recent_hives_add(*db, hive("a"), clock));
    EXPECT_EQ(recent_ids(*db, 10), (std::vector<std::string>{"c", "b", "a"}));
    // A later second moves it to the top.
    ++now;
    auto refreshed = recent_hives_add(*db, hive("a"), clock);
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(refreshed->last_opened_at, now);
    EXPECT_EQ(recent_ids(*db, 10), (std::vector<std::string>{"a", "c", "b"}));
}

TEST_F(StoreTimes, FiftyOneHivesLeaveTheFiftyNewest) {
    // The clock advances with each hive, so h0 is the oldest and the one that has to go when the
    // 51st arrives.
    for (int i = 0; i < 51; ++i, ++now) ASSERT_TRUE(recent_hives_add(*db, hive("h" + std::to_string(i)), clock));
    auto all = recent_ids(*db, 50);
    ASSERT_EQ(all.size(), 50u);
    EXPECT_EQ(all.front(), "h50");
    EXPECT_EQ(all.back(), "h1");
    // The list was asked for only 50, so counting the rows is what proves that the surplus one was
    // deleted and not merely left out.
    EXPECT_EQ(testing::scalar_int(*db, "SELECT count(*) FROM recent_hives"), 50);
}

TEST_F(StoreTimes, AdHocIdsHashThePathBytesExactly) {
    EXPECT_EQ(recent_hives_ad_hoc_id(""), "ad_hoc:2d06800538d394c2");
    EXPECT_EQ(recent_hives_ad_hoc_id("abc"), "ad_hoc:78af5f94892f3950");
    const std::string base = recent_hives_ad_hoc_id("/home/u/Project");
    // The prefix takes 7 characters and the hash 16 hexadecimal digits, 23 together.
    EXPECT_EQ(base.size(), 23u);
    EXPECT_EQ(recent_hives_ad_hoc_id("/home/u/Project"), base);
    // Case, a trailing slash, a leading blank and the kind of slash all change the id, so the path
    // is hashed without any normalising.
    for (const char* other : {"/home/u/project", "/home/u/Project/", " /home/u/Project", "\\home\\u\\Project"})
        EXPECT_NE(recent_hives_ad_hoc_id(other), base) << other;
}

TEST_F(StoreTimes, BookmarkPinMovesItsTimeAndKeepsItsId) {
    auto first = bookmarks_add(*db, "h", clock);
    now += 10;
    auto second = bookmarks_add(*db, "h", clock);
    ASSERT_TRUE(first && second);
    // Pinning the same hive again updates its bookmark instead of making another.
    EXPECT_EQ(first->id, second->id);
    EXPECT_EQ(first->id.size(), 39u);
    EXPECT_EQ(second->pinned_at, first->pinned_at + 10);
}

TEST_F(StoreTimes, EditorStateAnswersItsOwnStamp) {
    UpsertEditorStateInput input{"h", "f", 1, 2, 3};
    auto a = editor_state_upsert(*db, input, clock);
    now += 5;
    input.cursor_head = 9;
    auto b = editor_state_upsert(*db, input, clock);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->updated_at, 1700000000);
    EXPECT_EQ(b->updated_at, 1700000005);
    // The outer dereference opens the result and the inner one the optional row. The stored state
    // must equal the answer of the second call, stamp included.
    EXPECT_EQ(**editor_state_get(*db, "h", "f"), *b);
}

TEST_F(StoreTimes, WizardDraftKeepsTheLastSave) {
    ASSERT_TRUE(wizard_draft_save(*db, kLocalUser, 1, "one", clock));
    now += 3;
    ASSERT_TRUE(wizard_draft_save(*db, kLocalUser, 2, "two", clock));
    EXPECT_EQ(**wizard_draft_get(*db, kLocalUser), (WizardDraft{"local", 2, "two", 1700000003}));
    EXPECT_EQ(wizard_draft_save(*db, " ", 1, "x", clock).error(), db::DbError::invalid("user_id cannot be empty"));
}

TEST_F(StoreTimes, LayoutPresetsListNewestFirst) {
    ASSERT_TRUE(layout_presets_create(*db, {"Same", "{}"}, clock));
    // Both presets have the same name, which is allowed, so only the later second decides which
    // comes first.
    ++now;
    auto newer = layout_presets_create(*db, {"Same", "[]"}, clock);
    ASSERT_TRUE(newer);
    auto list = layout_presets_list(*db);
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(list->front(), *newer);
}

TEST_F(StoreTimes, RecentLayoutsKeepTheFiveMostRecentlyUsed) {
    std::vector<std::string> ids;
    for (int i = 0; i < 6; ++i, ++now) {
        auto added = recent_layouts_add(*db, "[" + std::to_string(i) + "]", clock);
        ASSERT_TRUE(added) << added.error().display();
        ids.push_back(added->id);
    }
    auto listed = recent_layouts_list(*db, std::nullopt);
    ASSERT_EQ(listed->size(), 5u);
    // Texts [0] to [5] were added one second apart and five are kept, so [0] is gone and [1] is
    // the oldest left.
    EXPECT_EQ(listed->back().layout_json, "[1]");

    // The first text, dropped by the trim, comes back as a new row with a new id.
    auto back = recent_layouts_add(*db, "[0]", clock);
    ASSERT_TRUE(back);
    EXPECT_NE(back->id, ids[0]);
    // Adding [0] again made six once more, so [1] was trimmed and [2] is now last.
    EXPECT_EQ(recent_layouts_list(*db, std::nullopt)->back().layout_json, "[2]");

    // A stored text keeps its id and takes the new time.
    ++now;
    auto again = recent_layouts_add(*db, "[3]", clock);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, ids[3]);
    EXPECT_EQ(again->used_at, now);
    // Refreshing a stored text adds no row, so nothing is trimmed this time.
    EXPECT_EQ(testing::scalar_int(*db, "SELECT count(*) FROM recent_layouts"), 5);
}

}  // namespace
}  // namespace quellorn::store
