// Whether a hive name is free, and the "<name> (i)" suggestions when it is not.
#include <gtest/gtest.h>

#include "hives/command_fixture.hpp"

namespace quellorn::testing {
namespace {

// Creates hives through the command layer, then asks hive_name_available about a name and compares
// the reply. Path and colour are the same for every hive, so the answers turn on names and on
// whether a hive is archived. The last test fills the table with SQL instead.
class HiveNames : public CommandsTest {
protected:
    void hive(const std::string& id, const std::string& name) {
        // The id is spliced in unescaped, so it must need no JSON escaping.
        ok("hive_create", R"({"input":{"id":")" + id + R"(","name":)" + quoted(name) + R"(,"path":"/p","color":"jade"}})");
    }
    std::string available(const std::string& name) {
        return ok("hive_name_available", R"({"name":)" + quoted(name) + "}");
    }
};

TEST_F(HiveNames, FreeAndTakenNames) {
    hive("a", "apollo");
    struct Case {
        std::string name;
        std::string reply;
    };
    // Case and surrounding white space are ignored in the match, yet the suggestion keeps the
    // caller's case: "APOLLO" against "apollo" gives "APOLLO (2)". A blank name counts as free.
    const Case cases[] = {
        {"Zeus", R"({"available":true,"suggestion":null})"},
        {"Apollo", R"j({"available":false,"suggestion":"Apollo (2)"})j"},
        {"APOLLO", R"j({"available":false,"suggestion":"APOLLO (2)"})j"},
        {"  Apollo\t", R"j({"available":false,"suggestion":"Apollo (2)"})j"},
        {"", R"({"available":true,"suggestion":null})"},
        {" \xE2\x80\x83 ", R"({"available":true,"suggestion":null})"},
    };
    for (const Case& c : cases) EXPECT_EQ(available(c.name), c.reply) << c.name;
}

TEST_F(HiveNames, SuggestionsSkipTakenVariants) {
    hive("a", "apollo");
    hive("b", "apollo (2)");
    hive("c", "Apollo (3)");
    // Numbers 2 and 3 are taken whatever their case, so 4 is the first one left.
    EXPECT_EQ(available("Apollo"), R"j({"available":false,"suggestion":"Apollo (4)"})j");
}

TEST_F(HiveNames, ArchivedHivesFreeTheirNames) {
    hive("a", "Apollo");
    hive("b", "Apollo (2)");
    ok("hive_archive", R"({"id":"b"})");
    EXPECT_EQ(available("apollo"), R"j({"available":false,"suggestion":"apollo (2)"})j");
    ok("hive_archive", R"({"id":"a"})");
    EXPECT_EQ(available("apollo"), R"({"available":true,"suggestion":null})");
}

TEST_F(HiveNames, AfterEveryNumberedVariantTheSuggestionCarriesAUuid) {
    hive("base", "Apollo");
    // Adds numbers 2 to 999 straight into the table, 998 rows, so none of them is left to suggest.
    exec_ok(*db,
            "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
            "INSERT INTO hives (id, name, path, color, created_at, updated_at) "
            "SELECT 'h' || i, 'Apollo (' || i || ')', '/p', 'jade', 1, 1 FROM n");
    auto reply = value("hive_name_available", R"({"name":"Apollo"})");
    EXPECT_EQ(member(reply, "available"), "false");
    const std::string suggestion = reply.find("suggestion")->as_string();
    // 8 bytes for "Apollo (", 36 for the UUID and 1 for the closing bracket make 45.
    ASSERT_EQ(suggestion.size(), std::string("Apollo (").size() + 36 + 1) << suggestion;
    EXPECT_EQ(suggestion.rfind("Apollo (", 0), 0u);
    EXPECT_EQ(suggestion.back(), ')');
}

}  // namespace
}  // namespace quellorn::testing
