// Hive rows through the commands: creation rules, reading, listing, renaming,
// layouts, and the JSON forms of the inputs.
#include <gtest/gtest.h>

#include "hives/command_fixture.hpp"

namespace quellorn::testing {
namespace {

// Sends hive commands as JSON text and checks both the replies and the rows they leave behind. The
// helpers wrap a list of members into the input object of hive_create, so each test states just
// the members it is about. Where a reply cannot show enough, or a time must be known beforehand,
// the tests read or set the columns with SQL. Refusals are compared as whole texts, which pins the
// wording that callers get to see.
class HiveRecords : public CommandsTest {
protected:
    // `fields` is the inside of the input object without its braces, spliced in as it stands; a
    // value that may need escaping has to go through quoted() first.
    std::string create(const std::string& fields) { return ok("hive_create", R"({"input":{)" + fields + "}}"); }
    json::Value created(const std::string& fields) {
        auto parsed = json::parse(create(fields));
        // A reply that does not parse gives a default json::Value, so the empty parse result is
        // never dereferenced.
        return parsed ? *parsed : json::Value();
    }
    std::string create_refused(const std::string& fields) {
        return refused("hive_create", R"({"input":{)" + fields + "}}");
    }
};

// `n` counts copies of `unit`, not bytes, so a two-byte UTF-8 character can be repeated to an
// exact number of characters.
std::string repeat(const std::string& unit, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += unit;
    return out;
}

TEST_F(HiveRecords, CreateStoresTheTrimmedNameAndAnswersTheFullRecord) {
    const std::string reply = create(R"("id":"h1","name":"  Apollo  ","path":"/p","color":"jade",)"
                                     R"("layout_json":"{\"v\":1}","shell_path":"/bin/zsh")");
    // The time comes from the clock, so the expected text borrows created_at from the reply. Using
    // it for updated_at as well demands that both are equal on a new hive.
    const std::string stamp = member(*json::parse(reply), "created_at");
    EXPECT_EQ(reply, R"({"id":"h1","name":"Apollo","path":"/p","color":"jade","layout_json":"{\"v\":1}",)"
                     R"("current_room_preset":null,"shell_path":"/bin/zsh","created_at":)" +
                         stamp + R"(,"updated_at":)" + stamp + R"(,"archived_at":null,"current_task_id":null})");
    // Reading the hive back must give the same text, member order included, so creation answers
    // with what was really stored.
    EXPECT_EQ(ok("hive_get", R"({"id":"h1"})"), reply);
}

TEST_F(HiveRecords, CreateWithoutAnIdMakesAUuid) {
    auto hive = created(R"("name":"A","path":"/p","color":"sky")");
    const std::string id = hive.find("id")->as_string();
    EXPECT_EQ(id.size(), 36u);
    // Groups of 8 and 4 digits with a hyphen after each fill indexes 0 to 13, so index 14 is the
    // version digit; 4 marks a random UUID.
    EXPECT_EQ(id[14], '4');
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef-"), std::string::npos);
    // An empty id is used as it is.
    EXPECT_EQ(member(created(R"("id":"","name":"B","path":"/p","color":"sky")"), "id"), R"("")");
}

TEST_F(HiveRecords, NameRulesCountCharactersOfTheNameAsGiven) {
    struct Case {
        std::string name;
        std::string error;  // empty: accepted
    };
    // The limit applies before trimming: a space, 99 letters and a space are 101 characters and
    // refused, although the 99 left after trimming would fit. The count is in characters, so 100
    // two-byte letters pass.
    const Case cases[] = {
        {repeat("a", 100), ""},
        {repeat("a", 101), "name too long (max 100 chars)"},
        {repeat("\xC3\xA9", 100), ""},  // 200 bytes, 100 characters
        {repeat("\xC3\xA9", 101), "name too long (max 100 chars)"},
        {" " + repeat("a", 99) + " ", "name too long (max 100 chars)"},  // the spaces count
        {"   ", "name cannot be empty"},
        {"\xE3\x80\x80\t", "name cannot be empty"},  // ideographic space and a tab
        {"", "name cannot be empty"},
    };
    for (const Case& c : cases) {
        const std::string fields = R"("name":)" + quoted(c.name) + R"(,"path":"/p","color":"jade")";
        if (c.error.empty())
            create(fields);
        else
            EXPECT_EQ(create_refused(fields), db_error("invalid", c.error)) << c.name;
    }
}

TEST_F(HiveRecords, ColourValues) {
    // All of these hives are called "n": creation accepts a name that is already in use, and only
    // the id has to be unique.
    for (const char* good : {"#a1B2c3", "jade", "neutral", "queen", "indigo", "#000000", "#FFFFFF"})
        create(std::string(R"("name":"n","path":"/p","color":")") + good + "\"");
    // A hex colour is # and exactly six hex digits, in either case; a colour word must match
    // exactly. Nothing is trimmed, so " jade" and "#a1b2c3 " fail, and "a1b2c3f" has the right
    // length but no #. The message repeats the value as it was given.
    for (const char* bad : {"#abc", "Jade", " jade", "#a1b2c3 ", "#a1b2cg", "", "#a1b2c3d", "a1b2c3f"})
        EXPECT_EQ(create_refused(std::string(R"("name":"n","path":"/p","color":")") + bad + "\""),
                  db_error("invalid", std::string("invalid color: ") + bad))
            << bad;
    // The name is checked before the colour.
    EXPECT_EQ(create_refused(R"("name":" ","path":"/p","color":"nope")"), db_error("invalid", "name cannot be empty"));
}

TEST_F(HiveRecords, ATakenIdFailsInTheDatabaseAndChangesNothing) {
    create(R"("id":"h1","name":"First","path":"/p","color":"jade")");
    ok("hive_archive", R"({"id":"h1"})");  // archived ids stay taken
    auto reply = create_refused(R"("id":"h1","name":"Second","path":"/q","color":"red")");
    // rfind with position 0 tests only the start of the reply, so whatever follows the
    // constraint's name is left open.
    EXPECT_EQ(reply.rfind(R"({"kind":"sqlite","message":"UNIQUE constraint failed: hives.id)", 0), 0u) << reply;
    EXPECT_EQ(member(value("hive_get", R"({"id":"h1"})"), "name"), R"("First")");
}

TEST_F(HiveRecords, ListShowsActiveHivesOldestFirst) {
    EXPECT_EQ(ok("hive_list"), "[]");
    create(R"("id":"b","name":"B","path":"/p","color":"jade")");
    create(R"("id":"a","name":"A","path":"/p","color":"jade")");
    create(R"("id":"c","name":"C","path":"/p","color":"jade")");
    // The three rows are created too quickly for clock times to order them reliably, so the times
    // are set by hand. By age the order is a (100), c (200), b (300), while the rows were inserted
    // as b, a, c; archiving c leaves a and b.
    exec_ok(*db, "UPDATE hives SET created_at = 300 WHERE id = 'b'; UPDATE hives SET created_at = 100 WHERE id = "
                 "'a'; UPDATE hives SET created_at = 200 WHERE id = 'c'");
    ok("hive_archive", R"({"id":"c"})");
    auto list = value("hive_list");
    ASSERT_EQ(list.as_array().size(), 2u);
    EXPECT_EQ(member(list.as_array()[0], "id"), R"("a")");
    EXPECT_EQ(member(list.as_array()[1], "id"), R"("b")");
}

TEST_F(HiveRecords, UpdateChangesOnlyTheMembersGiven) {
    create(R"("id":"h","name":"Apollo","path":"/p","color":"jade","layout_json":"[1]","current_room_preset":"quad")");
    // Puts both times far in the past, so that a new updated_at shows at once and an unchanged
    // created_at can be compared exactly.
    exec_ok(*db, "UPDATE hives SET updated_at = 5, created_at = 5 WHERE id = 'h'");
    // A null name counts as not given: the old name stays, where hive_create refuses a null name
    // as the wrong type.
    auto hive = value("hive_update", R"({"input":{"id":"h","shell_path":"/bin/fish","name":null}})");
    EXPECT_EQ(member(hive, "shell_path"), R"("/bin/fish")");
    EXPECT_EQ(member(hive, "name"), R"("Apollo")");
    EXPECT_EQ(member(hive, "path"), R"("/p")");
    EXPECT_EQ(member(hive, "layout_json"), R"("[1]")");
    EXPECT_EQ(member(hive, "current_room_preset"), R"("quad")");
    EXPECT_EQ(member(hive, "created_at"), "5");
    EXPECT_GT(hive.find("updated_at")->to_double(), 5.0);

    // The new name is trimmed as on creation, while an empty path is a real value and replaces the
    // old one.
    hive = value("hive_update", R"({"input":{"id":"h","name":"  Zeus ","color":"#ABCDEF","path":""}})");
    EXPECT_EQ(member(hive, "name"), R"("Zeus")");
    EXPECT_EQ(member(hive, "color"), R"("#ABCDEF")");
    EXPECT_EQ(member(hive, "path"), R"("")");
}

TEST_F(HiveRecords, UpdateRefusesWhatCreationRefuses) {
    create(R"("id":"h","name":"Apollo","path":"/p","color":"jade")");
    // 5 serves as a marker: an update that wrote the row before refusing would replace it with the
    // current time.
    exec_ok(*db, "UPDATE hives SET updated_at = 5 WHERE id = 'h'");
    struct Case {
        std::string input;
        std::string error;
    };
    const Case cases[] = {
        {R"("name":"   ")", "name cannot be empty"},
        {R"("name":")" + repeat("a", 101) + "\"", "name too long (max 100 chars)"},
        {R"("name":")" + repeat("a", 300) + "\"", "name too long (max 100 chars)"},
        {R"("color":"Jade")", "invalid color: Jade"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refused("hive_update", R"({"input":{"id":"h",)" + c.input + "}}"), db_error("invalid", c.error));
    // Refused before the row is touched.
    EXPECT_EQ(count("SELECT updated_at FROM hives WHERE id = 'h'"), 5);
    // A hundred characters pass, the surrounding spaces taken off when stored.
    EXPECT_EQ(member(value("hive_update", R"({"input":{"id":"h","name":")" + repeat("\xC3\xA9", 100) + "\"}}"), "name"),
              quoted(repeat("\xC3\xA9", 100)));
}

TEST_F(HiveRecords, UnknownAndArchivedHivesAreNotFoundForEveryWrite) {
    create(R"("id":"old","name":"Old","path":"/p","color":"jade","layout_json":"[1]")");
    ok("hive_archive", R"({"id":"old"})");
    // Taken after archiving, so that the archiving itself cannot be mistaken for a change made by
    // the refused writes below.
    const std::int64_t stamp = count("SELECT updated_at FROM hives WHERE id = 'old'");
    // An archived hive and an id that never existed get the same answer from both write commands.
    for (const std::string id : {"old", "nope"}) {
        EXPECT_EQ(refused("hive_update", R"({"input":{"id":")" + id + R"(","name":"New"}})"),
                  db_error("not_found", "hive " + id));
        EXPECT_EQ(refused("hive_update_layout", R"({"id":")" + id + R"(","layoutJson":"[2]"})"),
                  db_error("not_found", "hive " + id));
    }
    // The archived row is exactly as it was, and can still be read.
    auto hive = value("hive_get", R"({"id":"old"})");
    EXPECT_EQ(member(hive, "name"), R"("Old")");
    EXPECT_EQ(member(hive, "layout_json"), R"("[1]")");
    EXPECT_EQ(hive.find("updated_at")->as_uint(), static_cast<std::uint64_t>(stamp));
    EXPECT_EQ(refused("hive_get", R"({"id":"nope"})"), db_error("not_found", "hive nope"));
}

TEST_F(HiveRecords, LayoutIsStoredByteForByteWithoutParsing) {
    create(R"("id":"h","name":"H","path":"/p","color":"jade")");
    // The object has its members out of alphabetical order and two spaces after the comma, details
    // that parsing and writing it again could lose.
    for (const std::string layout : {"not json at all", "", R"({"b":1,  "a":2})"}) {
        EXPECT_EQ(ok("hive_update_layout", R"({"id":"h","layoutJson":)" + quoted(layout) + "}"), "null");
        // Reads the column itself, since the command answers just null.
        EXPECT_EQ(column_texts(*db, "SELECT layout_json FROM hives WHERE id = 'h'"), std::vector<std::string>{layout});
    }
}

TEST_F(HiveRecords, InputsAreReadByTheirRecordRules) {
    struct Case {
        std::string command;
        std::string args;
        std::string reply;
    };
    // A record may come as an object or as an array of its members in order. For hive_create, 1
    // element is too few and 8 is one more than the 7 it has, each with its own message. These
    // refusals are plain JSON strings, unlike the objects with kind and message that the database
    // errors use. A null name is reported before the missing path and colour, and a missing
    // top-level key is worded differently from a missing field.
    const Case cases[] = {
        {"hive_create", R"({"input":{"name":"n","path":"/p"}})",
         R"("invalid args `input` for command `hive_create`: missing field `color`")"},
        {"hive_create", R"({"input":{"name":null}})",
         R"("invalid args `input` for command `hive_create`: invalid type: null, expected a string")"},
        {"hive_create", R"({"input":["n"]})",
         R"("invalid args `input` for command `hive_create`: invalid length 1, expected struct CreateHiveInput with 7 elements")"},
        {"hive_create", R"({"input":["n","/p","jade",null,null,null,null,null]})",
         R"("invalid args `input` for command `hive_create`: invalid length 8, expected fewer elements in array")"},
        {"hive_update", R"({"input":["h"]})",
         R"("invalid args `input` for command `hive_update`: invalid length 1, expected struct UpdateHiveInput with 6 elements")"},
        {"hive_launch",
         R"({"config":["h","n","/p","jade","{}",null]})",
         R"("invalid args `config` for command `hive_launch`: invalid length 6, expected struct HiveLaunchConfig with 8 elements")"},
        {"hive_launch",
         R"({"config":{"hive_id":"h","name":"n","path":"/p","color":"jade","layout_json":"{}","init_vrask_memory":false,"slots":["claude"]}})",
         R"("invalid args `config` for command `hive_launch`: invalid type: string \"claude\", expected struct HiveLaunchSlot")"},
        {"hive_launch",
         R"({"config":{"hive_id":"h","name":"n","path":"/p","color":"jade","layout_json":{},"init_vrask_memory":false,"slots":[]}})",
         R"("invalid args `config` for command `hive_launch`: invalid type: map, expected a string")"},
        {"hive_get", R"({})", R"("invalid args `id` for command `hive_get`: command hive_get missing required key id")"},
    };
    for (const Case& c : cases) EXPECT_EQ(refused(c.command, c.args), c.reply) << c.args;
    // The positional form with only the required members reads.
    EXPECT_EQ(member(value("hive_create", R"({"input":["Pos","/p","lime"]})"), "name"), R"("Pos")");
}

}  // namespace
}  // namespace quellorn::testing
