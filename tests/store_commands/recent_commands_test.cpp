// Recent files per hive, recent hives and bookmarks: caps, limits and the
// bookmarks that outlive the cap.
#include <gtest/gtest.h>

#include "db/db_test_support.hpp"
#include "store_fixture.hpp"

namespace quellorn::testing {
namespace {

// Drives the recent-files, recent-hives and bookmark commands with JSON against a real database
// and checks replies, refusals and stored rows. The helpers write rows, ok and refused hand back
// the reply text, and the tests compare that text or query the tables through db. Hives and
// bookmarks are tied together: a bookmark exempts a hive from the cap of fifty, shows as a flag in
// the hive list, and takes its name and path from the recent row when no active hive supplies
// them.
class RecentCommands : public StoreCommandsTest {
protected:
    // Hive and file go into the JSON as they are, so callers pass only text that needs no
    // escaping. The caller picks the time and thereby which file counts as newest.
    void touch(const std::string& hive, const std::string& file, std::int64_t at) {
        EXPECT_EQ(ok("recent_files_touch",
                     R"({"hiveId":")" + hive + R"(","filePath":")" + file + R"(","openedAt":)" + std::to_string(at) + "}"),
                  "null");
    }
    // Counts the separators between objects and adds one, so two hits mean three items. This holds
    // for flat objects only: nested objects, or a stored text with the same three characters,
    // would be counted too.
    std::size_t count_items(const std::string& list) {
        if (list == "[]") return 0;
        std::size_t n = 1;
        for (std::size_t i = 0; (i = list.find("},{", i)) != std::string::npos; ++i) ++n;
        return n;
    }
    // extra is pasted after the color, inside the input object, so it must begin with a comma.
    // Left empty, the row gets neither layout nor distribution text.
    void add_hive(const std::string& id, const std::string& extra = "") {
        ok("recent_hives_add",
           R"({"input":{"hive_id":")" + id + R"(","path":"/p/)" + id + R"(","name":"N)" + id + R"(","color":"jade")" +
               extra + "}}");
    }
};

TEST_F(RecentCommands, RecentFilesKeepTheFiftyNewestPerHive) {
    for (int i = 1; i <= 51; ++i) touch("h", "f" + std::to_string(i), 1000 + i);
    // Its time of 1 is older than any row of h, so a cap counted over all hives would drop this
    // row.
    touch("other", "kept", 1);
    auto all = ok("recent_files_list", R"({"hiveId":"h"})");
    EXPECT_EQ(count_items(all), 50u);
    // rfind with position 0 can match only at the start, so this checks the head of the list.
    EXPECT_EQ(all.rfind(R"([{"file_path":"f51","opened_at":1051},)", 0), 0u);
    // The quotes belong to the search, or f10 to f19 would match.
    EXPECT_EQ(all.find(R"("f1")"), std::string::npos);

    // At fifty, a touch older than every listed file removes the row it wrote.
    touch("h", "ancient", 5);
    EXPECT_EQ(ok("recent_files_list", R"({"hiveId":"h"})"), all);
    // Touching a listed file again moves it and keeps one row for it.
    touch("h", "f2", 2000);
    // f2 was the oldest row left, at 1002, and now leads the list.
    EXPECT_EQ(ok("recent_files_list", R"({"hiveId":"h","limit":1})"), R"([{"file_path":"f2","opened_at":2000}])");
    // The other hive never lost its row.
    EXPECT_EQ(ok("recent_files_list", R"({"hiveId":"other"})"), R"([{"file_path":"kept","opened_at":1}])");
}

TEST_F(RecentCommands, RecentFilesLimits) {
    for (int i = 1; i <= 51; ++i) touch("h", "f" + std::to_string(i), i);
    struct Case {
        const char* args;
        std::size_t rows;
    };
    // Only fifty rows are stored, so the large limits show that even 2^64 - 1 is accepted. A limit
    // of 0 gives an empty list here, while recent_hives_list raises it to 1.
    for (const Case c : {Case{R"({"hiveId":"h"})", 50}, Case{R"({"hiveId":"h","limit":500})", 50},
                         Case{R"({"hiveId":"h","limit":18446744073709551615})", 50},
                         Case{R"({"hiveId":"h","limit":3})", 3}, Case{R"({"hiveId":"h","limit":0})", 0}})
        EXPECT_EQ(count_items(ok("recent_files_list", c.args)), c.rows) << c.args;
    EXPECT_EQ(refused("recent_files_list", R"({"hiveId":"  "})"), invalid("hive_id cannot be empty"));
    EXPECT_EQ(refused("recent_files_touch", R"({"hiveId":"h","filePath":" ","openedAt":1})"),
              invalid("file_path cannot be empty"));
    // Forget and clear are not checked: a blank hive simply matches nothing.
    EXPECT_EQ(ok("recent_files_forget", R"({"hiveId":" ","filePath":"f1"})"), "null");
    EXPECT_EQ(ok("recent_files_clear", R"({"hiveId":" "})"), "null");
    ok("recent_files_forget", R"({"hiveId":"h","filePath":"f51"})");
    // f50 leads once f51 is forgotten, which also shows that the blank clear left the rows of h
    // alone.
    EXPECT_EQ(ok("recent_files_list", R"({"hiveId":"h","limit":1})"), R"([{"file_path":"f50","opened_at":50}])");
    ok("recent_files_clear", R"({"hiveId":"h"})");
    EXPECT_EQ(ok("recent_files_list", R"({"hiveId":"h"})"), "[]");
}

TEST_F(RecentCommands, BookmarkedHivesSurviveTheCapOfFifty) {
    add_hive("h0");
    ok("bookmarks_add", R"({"hiveId":"h0"})");
    for (int i = 1; i <= 50; ++i) add_hive("h" + std::to_string(i));
    // h1 to h50 are the fifty newest, and h0 stays as a 51st row because it is bookmarked.
    EXPECT_EQ(scalar_int(*db, "SELECT count(*) FROM recent_hives"), 51);

    add_hive("h51");
    // The fifty newest plus the bookmarked one; h1 fell out.
    EXPECT_EQ(scalar_int(*db, "SELECT count(*) FROM recent_hives"), 51);
    EXPECT_EQ(scalar_int(*db, "SELECT count(*) FROM recent_hives WHERE hive_id IN ('h0', 'h1')"), 1);
    // The count would also be 1 if h1 had stayed instead of h0, so the id is read as well.
    EXPECT_EQ(column_texts(*db, "SELECT hive_id FROM recent_hives WHERE hive_id IN ('h0', 'h1')"),
              std::vector<std::string>{"h0"});

    // Unpinned, it goes at the next addition that finds it outside the fifty newest.
    ok("bookmarks_remove", R"({"hiveId":"h0"})");
    add_hive("h52");
    EXPECT_EQ(scalar_int(*db, "SELECT count(*) FROM recent_hives"), 50);
    EXPECT_EQ(scalar_int(*db, "SELECT count(*) FROM recent_hives WHERE hive_id = 'h0'"), 0);
}

TEST_F(RecentCommands, RecentHivesListLimitsAndFlags) {
    for (int i = 1; i <= 60; ++i) add_hive("h" + std::to_string(i));
    ok("bookmarks_add", R"({"hiveId":"h60"})");
    struct Case {
        const char* args;
        std::size_t rows;
    };
    // A missing limit and null both mean 10, and 0 is raised to 1. The cap leaves fifty of the
    // sixty hives, so 500 cannot return more.
    for (const Case c : {Case{"{}", 10}, Case{R"({"limit":null})", 10}, Case{R"({"limit":0})", 1},
                         Case{R"({"limit":500})", 50}, Case{R"({"limit":7})", 7}})
        EXPECT_EQ(count_items(ok("recent_hives_list", c.args)), c.rows) << c.args;
    auto newest = ok("recent_hives_list", R"({"limit":2})");
    // The caller sends no opening time, so the stamps are read back from the table to build the
    // exact text.
    EXPECT_EQ(newest, R"([{"hive_id":"h60","path":"/p/h60","name":"Nh60","color":"jade","layout_json":null,)"
                      R"("cli_distribution_json":null,"last_opened_at":)" +
                          std::to_string(scalar_int(*db, "SELECT last_opened_at FROM recent_hives WHERE hive_id = 'h60'")) +
                          R"(,"bookmarked":true},{"hive_id":"h59","path":"/p/h59","name":"Nh59","color":"jade",)"
                          R"("layout_json":null,"cli_distribution_json":null,"last_opened_at":)" +
                          std::to_string(scalar_int(*db, "SELECT last_opened_at FROM recent_hives WHERE hive_id = 'h59'")) +
                          R"(,"bookmarked":false}])");
}

TEST_F(RecentCommands, ANullLayoutOrDistributionKeepsTheStoredText) {
    add_hive("h", R"(,"layout_json":"{\"version\":1}","cli_distribution_json":"[1]")");
    auto again = ok("recent_hives_add", R"({"input":{"hive_id":"h","path":"/moved","name":"Renamed","color":"red"}})");
    EXPECT_NE(again.find(R"("path":"/moved","name":"Renamed","color":"red","layout_json":"{\"version\":1}","cli_distribution_json":"[1]")"),
              std::string::npos)
        << again;
    // Each text is decided by itself: the sent layout replaces the old one, the null distribution
    // keeps [1].
    auto replaced = ok("recent_hives_add",
                       R"({"input":{"hive_id":"h","path":"/moved","name":"Renamed","color":"red","layout_json":"[]","cli_distribution_json":null}})");
    EXPECT_NE(replaced.find(R"("layout_json":"[]","cli_distribution_json":"[1]")"), std::string::npos) << replaced;
    EXPECT_EQ(scalar_int(*db, "SELECT count(*) FROM recent_hives"), 1);

    // Path and name are both blank and the message names the path, so the path is checked first.
    EXPECT_EQ(refused("recent_hives_add", R"({"input":{"hive_id":"x","path":"   ","name":"","color":"c"}})"),
              invalid("path cannot be empty"));
    EXPECT_EQ(refused("recent_hives_add", R"({"input":{"hive_id":"x","path":"/p","name":"","color":"c"}})"),
              invalid("name cannot be empty"));
    EXPECT_EQ(scalar_int(*db, "SELECT count(*) FROM recent_hives"), 1);
    ok("recent_hives_remove", R"({"hiveId":"h"})");
    ok("recent_hives_remove", R"({"hiveId":"never"})");
    EXPECT_EQ(ok("recent_hives_list"), "[]");
}

TEST_F(RecentCommands, BookmarksKeepTheirIdAndListWithMetaNeedsAName) {
    auto first = ok("bookmarks_add", R"({"hiveId":"h"})");
    auto second = ok("bookmarks_add", R"({"hiveId":"h"})");
    // The id starts six characters after the start of its key and is 39 long: bm_ and 36 more.
    const std::string id = first.substr(first.find(R"("id":")") + 6, 39);
    EXPECT_EQ(id.rfind("bm_", 0), 0u);
    // Position 1 is right behind the opening brace, and the closing quote in the search rules out
    // a longer id.
    EXPECT_EQ(second.find(R"("id":")" + id + '"'), 1u) << second;
    EXPECT_EQ(scalar_int(*db, "SELECT count(*) FROM bookmarks"), 1);
    EXPECT_EQ(refused("bookmarks_add", R"({"hiveId":"\t"})"), invalid("hive_id cannot be empty"));

    // Neither an active hive nor a recent row: listed plainly, not with meta.
    EXPECT_EQ(count_items(ok("bookmarks_list")), 1u);
    EXPECT_EQ(ok("bookmarks_list_with_meta"), "[]");
    add_hive("h");
    auto meta = ok("bookmarks_list_with_meta");
    EXPECT_NE(meta.find(R"("name":"Nh","path":"/p/h","color":"jade","is_hive":false,"layout_json":null})"),
              std::string::npos)
        << meta;
    // An active hive wins over the recent row; an archived one does not count.
    exec_ok(*db, "INSERT INTO hives (id, name, path, color, layout_json, created_at, updated_at) VALUES "
                 "('h', 'Hive', '/hive', 'sky', '{}', 1, 1)");
    meta = ok("bookmarks_list_with_meta");
    EXPECT_NE(meta.find(R"("name":"Hive","path":"/hive","color":"sky","is_hive":true,"layout_json":"{}"})"),
              std::string::npos)
        << meta;
    exec_ok(*db, "UPDATE hives SET archived_at = 5 WHERE id = 'h'");
    EXPECT_NE(ok("bookmarks_list_with_meta").find(R"("is_hive":false)"), std::string::npos);

    // Removing the recent row keeps the bookmark; removing the bookmark keeps the recent row.
    ok("recent_hives_remove", R"({"hiveId":"h"})");
    EXPECT_EQ(count_items(ok("bookmarks_list")), 1u);
    // With the hive archived and the recent row gone, nothing is left to supply a name.
    EXPECT_EQ(ok("bookmarks_list_with_meta"), "[]");
    add_hive("h");
    ok("bookmarks_remove", R"({"hiveId":"h"})");
    EXPECT_NE(ok("recent_hives_list").find(R"("bookmarked":false)"), std::string::npos);
    EXPECT_EQ(ok("bookmarks_list"), "[]");
}

}  // namespace
}  // namespace quellorn::testing
