// The wizard's draft, layout presets and recent layouts; the graph layout cache.
#include <gtest/gtest.h>

#include "db/db_test_support.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"
#include "store_fixture.hpp"

namespace quellorn::testing {
namespace {

// Runs the wizard draft, layout preset, recent layout and graph cache commands through the
// fixture's ok and refused helpers, comparing JSON answers as exact text and then reading the
// tables with SQL to see which rows remain. Arguments are JSON texts, so a layout that is itself
// JSON has to be escaped into a string first. Statements inside a test build on the rows stored by
// earlier ones, so their order matters.
class WizardCommands : public StoreCommandsTest {};

// The result includes its surrounding quotes, so callers paste it straight after a key's colon.
std::string json_string_of(const std::string& raw) {
    std::string out;
    json::escape_text(out, raw);
    return out;
}

// The payload is kept as opaque text: even a payload that is not JSON is accepted. The second save
// replaces the first, which leaves one row.
TEST_F(WizardCommands, DraftIsTheLocalUsersAndChecksStepAndSize) {
    EXPECT_EQ(ok("wizard_draft_get"), "null");
    ok("wizard_draft_save", R"({"step":1,"payloadJson":"{\"a\":1}"})");
    ok("wizard_draft_save", R"({"step":2,"payloadJson":"not json at all"})");
    auto draft = ok("wizard_draft_get");
    // rfind from position 0 is a prefix test. It stops just before updated_at's value, which a
    // test cannot predict.
    EXPECT_EQ(draft.rfind(R"({"user_id":"local","step":2,"payload_json":"not json at all","updated_at":)", 0), 0u) << draft;
    EXPECT_EQ(scalar_int(*db, "SELECT count(*) FROM wizard_drafts"), 1);

    for (const char* step : {"0", "4", "-1"})
        EXPECT_EQ(refused("wizard_draft_save", std::string(R"({"step":)") + step + R"(,"payloadJson":"{}"})"),
                  invalid("step must be in 1..=3"));
    // 64 KiB is 64 * 1024 = 65536 bytes. That size is accepted, and the extra x below makes 65537,
    // which is refused.
    const std::string exact(65536, 'x');
    ok("wizard_draft_save", R"({"step":3,"payloadJson":")" + exact + R"("})");
    EXPECT_EQ(refused("wizard_draft_save", R"({"step":3,"payloadJson":")" + exact + R"(x"})"),
              invalid("payload too large (max 64 KiB)"));
    // The refused save must leave the earlier draft as it was. The payload is ASCII, so SQLite's
    // length in characters equals its size in bytes.
    EXPECT_EQ(scalar_int(*db, "SELECT length(payload_json) FROM wizard_drafts"), 65536);

    // Clearing is repeatable: the second call finds no draft and still answers null.
    EXPECT_EQ(ok("wizard_draft_clear"), "null");
    EXPECT_EQ(ok("wizard_draft_clear"), "null");
    EXPECT_EQ(ok("wizard_draft_get"), "null");
}

TEST_F(WizardCommands, LayoutPresetNamesAndTexts) {
    struct Case {
        std::string name;
        std::string layout;
        std::string error;  // empty: accepted
    };
    // 80 characters of three bytes each make 240 bytes, so this name passes only if the limit
    // counts characters and not bytes.
    const std::string eighty_cjk = [] {
        std::string s;
        for (int i = 0; i < 80; ++i) s += "\xe6\xa0\xbc";  // 格
        return s;
    }();
    // The case of 65537 spaces breaks two rules, as it is too large and also not JSON. Expecting
    // the size error fixes the order: size is checked before parsing. Error columns count from 1,
    // so the second brace pair in "{} {}" starts at column 4.
    const Case cases[] = {
        {"  Grid  ", "{\"version\":1}", ""},
        {std::string(80, 'n'), "null", ""},
        {eighty_cjk, "[1, 2]", ""},
        {std::string(81, 'n'), "{}", "name too long (max 80 chars)"},
        {" \t ", "{}", "name cannot be empty"},
        {"big", std::string(65537, ' '), "layout_json too large (max 65536 bytes)"},
        {"broken", "{", "layout_json is not valid JSON: EOF while parsing an object at line 1 column 1"},
        {"twice", "{} {}", "layout_json is not valid JSON: trailing characters at line 1 column 4"},
    };
    for (const auto& c : cases) {
        const std::string args = R"({"input":{"name":)" + json_string_of(c.name) + R"(,"layout_json":)" +
                                 json_string_of(c.layout) + "}}";
        if (c.error.empty()) {
            auto stored = ok("layout_presets_create", args);
            // Among the accepted names only the first has outer spaces, so its trimmed form is
            // written by hand here.
            const std::string trimmed = c.name == "  Grid  " ? "Grid" : c.name;
            // The id is "lp_" and a 36-character UUID. The opening text up to "lp_" has 10
            // characters, so the match must begin at 46, on the quote that closes the id. The
            // layout must come back as the very text that was sent.
            EXPECT_EQ(stored.find(R"(","name":)" + json_string_of(trimmed) + R"(,"layout_json":)" + json_string_of(c.layout)),
                      std::string(R"({"id":"lp_)").size() + 36)
                << stored;
        } else {
            EXPECT_EQ(refused("layout_presets_create", args), invalid(c.error)) << c.name.substr(0, 10);
        }
    }
    // Only the three accepted cases may have left a row.
    EXPECT_EQ(scalar_int(*db, "SELECT count(*) FROM layout_presets"), 3);
    const std::string id = column_texts(*db, "SELECT id FROM layout_presets WHERE name = 'Grid'").at(0);
    ok("layout_presets_delete", R"({"id":")" + id + R"("})");
    // Deleting an unknown id succeeds and removes nothing, so the count drops from 3 to 2, not
    // further.
    ok("layout_presets_delete", R"({"id":"lp_unknown"})");
    EXPECT_EQ(scalar_int(*db, "SELECT count(*) FROM layout_presets"), 2);
}

// Layouts are told apart by their exact text, not by their parsed value. Adding the same text
// again reuses the row and its id.
TEST_F(WizardCommands, RecentLayoutsOneRowPerTextAndListLimits) {
    auto first = ok("recent_layouts_add", R"({"layoutJson":"{\"v\":1}"})");
    auto again = ok("recent_layouts_add", R"({"layoutJson":"{\"v\":1}"})");
    EXPECT_EQ(first.substr(0, 46), again.substr(0, 46));  // {"id":"rl_<uuid>" unchanged
    ok("recent_layouts_add", R"({"layoutJson":"{ \"v\":1}"})");  // other spacing: another layout
    EXPECT_EQ(scalar_int(*db, "SELECT count(*) FROM recent_layouts"), 2);
    EXPECT_EQ(refused("recent_layouts_add", R"({"layoutJson":"{"})"),
              invalid("layout_json is not valid JSON: EOF while parsing an object at line 1 column 1"));

    // Five layouts used in five different seconds (recordings within one second
    // tie in the trim, whose order SQLite picks).
    exec_ok(*db, "DELETE FROM recent_layouts; INSERT INTO recent_layouts (id, layout_json, used_at) VALUES "
                 "('rl_1', '1', 1), ('rl_2', '2', 2), ('rl_3', '3', 3), ('rl_4', '4', 4), ('rl_5', '5', 5)");
    // Joins the ids in listing order, so one string comparison checks both the order and the
    // number of rows.
    auto ids = [&](const std::string& args) {
        auto list = json::parse(ok("recent_layouts_list", args));
        std::string out;
        for (const auto& row : list->as_array()) out += row.find("id")->as_string() + " ";
        return out;
    };
    EXPECT_EQ(ids("{}"), "rl_5 rl_4 rl_3 rl_2 rl_1 ");
    // A limit of 0 still yields one row, and a limit above the number of rows yields what there
    // is.
    EXPECT_EQ(ids(R"({"limit":0})"), "rl_5 ");
    EXPECT_EQ(ids(R"({"limit":3})"), "rl_5 rl_4 rl_3 ");
    EXPECT_EQ(ids(R"({"limit":200})"), "rl_5 rl_4 rl_3 rl_2 rl_1 ");
    // A new layout now pushes out the least recently used one.
    auto added = json::parse(ok("recent_layouts_add", R"({"layoutJson":"6"})"));
    // The sixth layout takes the front place and the table stays at five, so rl_1, with the lowest
    // used_at, is gone.
    EXPECT_EQ(ids("{}"), added->find("id")->as_string() + " rl_5 rl_4 rl_3 rl_2 ");
}

class GraphCommands : public StoreCommandsTest {};

// The upsert answers how many points it wrote. Of the five points below, one has a blank id and
// two have a null coordinate, which leaves 2. A point may be an object or an array of id, x and y.
TEST_F(GraphCommands, BatchSkipsBlankIdsAndPositionsThatAreNoNumbers) {
    EXPECT_EQ(ok("graph_layout_cache_upsert", R"({"hubHash":"never-seen","points":[]})"), "0");
    EXPECT_EQ(scalar_int(*db, "SELECT count(*) FROM graph_layout_cache"), 0);

    // The page writes NaN and infinities as null; such points are left out, the rest stored.
    EXPECT_EQ(ok("graph_layout_cache_upsert",
                 R"({"hubHash":"hub","points":[{"file_id":"a","x":1,"y":-2},{"file_id":"  ","x":0,"y":0},)"
                 R"({"file_id":"b","x":null,"y":3},["c",0.5,1e300],{"file_id":"d","x":4,"y":null}]})"),
              "2");
    // The listing has no order of its own.
    auto stored = ok("graph_layout_cache_list", R"({"hubHash":"hub"})");
    // Whole numbers come back with a decimal part, such as 1 as 1.0. Both row orders are accepted.
    EXPECT_TRUE(stored == R"([{"file_id":"a","x":1.0,"y":-2.0},{"file_id":"c","x":0.5,"y":1e+300}])" ||
                stored == R"([{"file_id":"c","x":0.5,"y":1e+300},{"file_id":"a","x":1.0,"y":-2.0}])")
        << stored;
    // A node written again keeps one row with the new position; both writes count.
    EXPECT_EQ(ok("graph_layout_cache_upsert",
                 R"({"hubHash":"hub","points":[{"file_id":"a","x":7,"y":7},{"file_id":"a","x":-0.25,"y":8}]})"),
              "2");
    auto listed = ok("graph_layout_cache_list", R"({"hubHash":"hub"})");
    EXPECT_NE(listed.find(R"({"file_id":"a","x":-0.25,"y":8.0})"), std::string::npos) << listed;
    // The second batch did not replace the first: the hub still holds c from before, beside the
    // updated a.
    EXPECT_EQ(scalar_int(*db, "SELECT count(*) FROM graph_layout_cache WHERE hub_hash = 'hub'"), 2);
}

// Hub hashes are compared as sent, without trimming, so "one" and " one " are two hubs. Both hold
// a node n, and clearing one must not touch the other's.
TEST_F(GraphCommands, HubsAreSeparateAndBlankHubsRefused) {
    ok("graph_layout_cache_upsert", R"({"hubHash":"one","points":[{"file_id":"n","x":1,"y":1}]})");
    ok("graph_layout_cache_upsert", R"({"hubHash":" one ","points":[{"file_id":"n","x":2,"y":2}]})");
    EXPECT_EQ(ok("graph_layout_cache_list", R"({"hubHash":"one"})"), R"([{"file_id":"n","x":1.0,"y":1.0}])");
    ok("graph_layout_cache_clear", R"({"hubHash":"one"})");
    EXPECT_EQ(ok("graph_layout_cache_list", R"({"hubHash":"one"})"), "[]");
    EXPECT_EQ(ok("graph_layout_cache_list", R"({"hubHash":" one "})"), R"([{"file_id":"n","x":2.0,"y":2.0}])");
    for (const char* command : {"graph_layout_cache_list", "graph_layout_cache_clear"})
        EXPECT_EQ(refused(command, R"({"hubHash":"  "})"), invalid("hub_hash cannot be empty")) << command;
    // A blank hub is refused even with no points to write, while a named hub with no points is
    // answered with 0.
    EXPECT_EQ(refused("graph_layout_cache_upsert", R"({"hubHash":"","points":[]})"), invalid("hub_hash cannot be empty"));
}

}  // namespace
}  // namespace quellorn::testing
