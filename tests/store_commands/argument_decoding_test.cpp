// Arguments that cannot be read end the call before the store is touched, with
// the wrapper's plain-string error naming the key, the command and the reason.
#include <gtest/gtest.h>

#include "db/db_test_support.hpp"
#include "store_fixture.hpp"

namespace quellorn::testing {
namespace {

// Sends badly typed, incomplete or out-of-range arguments to the store commands and compares the
// complete error text, then counts rows to show that nothing was written. A second test covers the
// accepted side: records given as objects or as arrays, unknown keys, and optional values left out
// or null. The fixture supplies the harness, the `ok` helper and the database that the row counts
// query directly.
class ArgumentDecoding : public StoreCommandsTest {};

TEST_F(ArgumentDecoding, RefusedArgumentsAnswerTheWrapperTextAndWriteNothing) {
    // `args` is the JSON sent and `expected` the complete JSON answer. That answer is itself a
    // JSON string, so it carries outer quotes, and quotes within the message appear as \".
    struct Case {
        const char* command;
        const char* args;
        const char* expected;
    };
    // The number cases sit at the edges of their types. A limit of 256 is one past the u8 maximum
    // of 255, and 18446744073709551615 is 2^64 - 1, beyond the i64 maximum of 9223372036854775807.
    // A whole value written as 2.0 still counts as floating point and is refused for an i64. For a
    // faulty field inside a record, the message names the outer argument, such as `input` or
    // `points`, and the reason describes the field. An array of 3 elements for RecentHiveUpsert is
    // too short, while the next test gets by with 4.
    const Case cases[] = {
        {"app_kv_set", R"({"key":"k"})",
         R"("invalid args `value` for command `app_kv_set`: command app_kv_set missing required key value")"},
        {"app_kv_set", R"({"key":"k","value":null})",
         R"("invalid args `value` for command `app_kv_set`: invalid type: null, expected a string")"},
        {"search_state_set", R"({"hiveId":"h","query":null,"replace":"","optsJson":"{}","expandedJson":"[]"})",
         R"("invalid args `query` for command `search_state_set`: invalid type: null, expected a string")"},
        {"editor_state_upsert",
         R"({"input":{"hive_id":"h","file_path":"f","cursor_head":1,"cursor_anchor":1,"scroll_top":12.5}})",
         R"("invalid args `input` for command `editor_state_upsert`: invalid type: floating point `12.5`, expected i64")"},
        {"editor_state_upsert", R"({"input":{"hive_id":"h","file_path":"f"}})",
         R"("invalid args `input` for command `editor_state_upsert`: missing field `cursor_head`")"},
        {"file_tree_state_set", R"({"hiveId":"h","path":"p","expanded":"true"})",
         R"("invalid args `expanded` for command `file_tree_state_set`: invalid type: string \"true\", expected a boolean")"},
        {"recent_files_touch", R"({"hiveId":"h","filePath":"f","openedAt":1.5})",
         R"("invalid args `openedAt` for command `recent_files_touch`: invalid type: floating point `1.5`, expected i64")"},
        {"recent_files_list", R"({"hiveId":"h","limit":-1})",
         R"("invalid args `limit` for command `recent_files_list`: invalid value: integer `-1`, expected u64")"},
        {"recent_hives_list", R"({"limit":-1})",
         R"("invalid args `limit` for command `recent_hives_list`: invalid value: integer `-1`, expected u64")"},
        {"recent_hives_list", R"({"limit":2.5})",
         R"("invalid args `limit` for command `recent_hives_list`: invalid type: floating point `2.5`, expected u64")"},
        {"recent_layouts_list", R"({"limit":256})",
         R"("invalid args `limit` for command `recent_layouts_list`: invalid value: integer `256`, expected u8")"},
        {"wizard_draft_save", R"({"step":2.0,"payloadJson":"{}"})",
         R"("invalid args `step` for command `wizard_draft_save`: invalid type: floating point `2.0`, expected i64")"},
        {"editor_tabs_replace_pane", R"({"input":{"pane_id":"p","tabs":{}}})",
         R"("invalid args `input` for command `editor_tabs_replace_pane`: invalid type: map, expected a sequence")"},
        {"editor_tabs_replace_pane", R"({"input":{"pane_id":"p","tabs":[{"file_path":"a","tab_order":0,"is_active":1}]}})",
         R"("invalid args `input` for command `editor_tabs_replace_pane`: invalid type: integer `1`, expected a boolean")"},
        {"layout_presets_create", R"({"input":{"name":"n","layout_json":{"version":1}}})",
         R"("invalid args `input` for command `layout_presets_create`: invalid type: map, expected a string")"},
        {"recent_hives_add", R"({"input":["h","/p","n"]})",
         R"("invalid args `input` for command `recent_hives_add`: invalid length 3, expected struct RecentHiveUpsert with 6 elements")"},
        {"graph_layout_cache_upsert", R"({"hubHash":"hub","points":[{"file_id":"a","x":1}]})",
         R"("invalid args `points` for command `graph_layout_cache_upsert`: missing field `y`")"},
        {"graph_layout_cache_upsert", R"({"hubHash":"hub","points":["a"]})",
         R"("invalid args `points` for command `graph_layout_cache_upsert`: invalid type: string \"a\", expected struct GraphLayoutPoint")"},
        {"graph_layout_cache_upsert", R"({"hubHash":"hub","points":[{"file_id":"a","x":"1","y":2}]})",
         R"("invalid args `points` for command `graph_layout_cache_upsert`: invalid type: string \"1\", expected f64")"},
        {"editor_state_upsert",
         R"({"input":{"hive_id":"h","file_path":"f","cursor_head":18446744073709551615,"cursor_anchor":1,"scroll_top":0}})",
         R"("invalid args `input` for command `editor_state_upsert`: invalid value: integer `18446744073709551615`, expected i64")"},
        {"room_presets_create_from_current", R"({"hiveId":"h"})",
         R"("invalid args `name` for command `room_presets_create_from_current`: command room_presets_create_from_current missing required key name")"},
    };
    // All cases run against one database and use EXPECT, so one mismatch doesn't hide the rest.
    // The row counts afterwards therefore cover the whole table of cases at once, and a new case
    // whose command writes to another table needs that table added to the list below.
    for (const auto& c : cases) {
        auto answer = harness.call(c.command, c.args);
        EXPECT_FALSE(answer.ok) << c.command << " " << c.args;
        // The whole text is compared, so a change of wording, key name or type name in the decoder
        // shows up here.
        EXPECT_EQ(answer.json, c.expected) << c.command << " " << c.args;
    }
    // Nothing reached the store.
    for (const char* table : {"app_kv", "search_state", "editor_state", "file_tree_state", "recent_files",
                              "wizard_drafts", "editor_tabs", "layout_presets", "recent_hives", "graph_layout_cache",
                              "room_presets"})
        EXPECT_EQ(scalar_int(*db, std::string("SELECT count(*) FROM ") + table), 0) << table;
}

// Positional elements are matched to fields by order, so reordering a record's fields would change
// what such an array means. The outer input here is [pane_id, tabs], and its first tab is
// [file_path, tab_order, is_active].
TEST_F(ArgumentDecoding, RecordsReadInObjectOrPositionalFormAlike) {
    ok("editor_tabs_replace_pane",
       R"({"input":["p",[["a.ts",0,true],{"file_path":"b.ts","tab_order":1,"is_active":false,"extra":[1]}]]})");
    // The first tab went in as an array and the second as an object, yet both come back as objects
    // with the same keys. The unknown key `extra` was ignored, not refused, and each row carries
    // the pane_id given once in the outer record.
    EXPECT_EQ(ok("editor_tabs_list_pane", R"({"paneId":"p"})"),
              R"([{"pane_id":"p","file_path":"a.ts","tab_order":0,"is_active":true},)"
              R"({"pane_id":"p","file_path":"b.ts","tab_order":1,"is_active":false}])");
    // A positional RecentHiveUpsert may stop before its two optional texts.
    auto added = ok("recent_hives_add", R"({"input":["h1","/p","Name","jade"]})");
    // Four of the six elements were given: hive id, path, name and color. The two left out read as
    // null, and a substring search checks just that part of the answer.
    EXPECT_NE(added.find(R"("layout_json":null,"cli_distribution_json":null)"), std::string::npos) << added;
    // Optional arguments: absent and null read alike.
    EXPECT_EQ(ok("recent_files_list", R"({"hiveId":"h","limit":null})"), "[]");
}

}  // namespace
}  // namespace quellorn::testing
