// Key-value pairs, editor state and tabs, and the per-hive view preferences.
#include <gtest/gtest.h>

#include "db/db_test_support.hpp"
#include "store_fixture.hpp"

namespace quellorn::testing {
namespace {

// Checks the commands that remember the state of the user interface: key-value pairs, editor
// positions, open tabs, expanded folders, search, source control and diff settings. The tests
// follow one pattern: write through a command, read back through its get or list, and compare the
// exact JSON text. The same rules recur across them: a missing row reads as null or an empty list,
// blank ids are refused with the hive named first, and texts are kept as sent.
class UiStateCommands : public StoreCommandsTest {};

TEST_F(UiStateCommands, KeyValuePairs) {
    EXPECT_EQ(ok("app_kv_get", R"({"key":"current_hive_id"})"), "null");
    ok("app_kv_set", R"({"key":"current_hive_id","value":"h1"})");
    ok("app_kv_set", R"({"key":"current_hive_id","value":"h2"})");
    // The second set replaced the value of the first.
    EXPECT_EQ(ok("app_kv_get", R"({"key":"current_hive_id"})"), R"("h2")");
    // The empty text is an ordinary key and an ordinary value.
    ok("app_kv_set", R"({"key":"","value":""})");
    // An empty value reads as an empty text, which differs from the null of a key that was never
    // set.
    EXPECT_EQ(ok("app_kv_get", R"({"key":""})"), R"("")");
}

TEST_F(UiStateCommands, EditorStateChecksTrimmedIdsButStoresThemAsSent) {
    // A template for the calls below: %H and %F are replaced by text that already has to be
    // escaped for JSON. The negative cursor is deliberate input and comes back unchanged.
    const std::string upsert = R"({"input":{"hive_id":"%H","file_path":"%F","cursor_head":-3,"cursor_anchor":9,"scroll_top":120}})";
    auto with = [&](std::string h, std::string f) {
        std::string text = upsert;
        text.replace(text.find("%H"), 2, h);
        text.replace(text.find("%F"), 2, f);
        return text;
    };
    // Both ids are blank and the hive is the one named, so it is checked first.
    EXPECT_EQ(refused("editor_state_upsert", with("   ", "")), invalid("hive_id cannot be empty"));
    // The doubled backslashes reach the command as JSON escapes for a tab and a no-break space, so
    // trimming covers more than plain blanks.
    EXPECT_EQ(refused("editor_state_upsert", with("h", "\\t\\u00a0")), invalid("file_path cannot be empty"));

    auto stored = ok("editor_state_upsert", with(" h ", "src/a.ts"));
    // Only the start is compared, because updated_at differs from run to run.
    EXPECT_EQ(stored.rfind(R"({"hive_id":" h ","file_path":"src/a.ts","cursor_head":-3,"cursor_anchor":9,"scroll_top":120,"updated_at":)", 0), 0u) << stored;
    // The row was stored under the hive with its blanks, so the trimmed id finds nothing.
    EXPECT_EQ(ok("editor_state_get", R"({"hiveId":"h","filePath":"src/a.ts"})"), "null");
    EXPECT_EQ(ok("editor_state_get", R"({"hiveId":" h ","filePath":"src/a.ts"})"), stored);

    EXPECT_EQ(ok("editor_state_delete", R"({"hiveId":" h ","filePath":"src/a.ts"})"), "true");
    // The reply tells whether a row was there to delete, so the second call answers false.
    EXPECT_EQ(ok("editor_state_delete", R"({"hiveId":" h ","filePath":"src/a.ts"})"), "false");
}

TEST_F(UiStateCommands, ReplacingAPaneIsAllOrNothing) {
    ok("editor_tabs_replace_pane",
       R"({"input":{"pane_id":"p","tabs":[{"file_path":"a","tab_order":0,"is_active":true},{"file_path":"b","tab_order":1,"is_active":false}]}})");
    // The state that each refused replacement below has to leave untouched.
    const std::string before = ok("editor_tabs_list_pane", R"({"paneId":"p"})");

    struct Case {
        const char* tabs;
        std::string error_prefix;
    };
    // Both lists open with a valid tab c. The first fails on its third tab, the second on a
    // repeated path that the table's unique key rejects, so a replacement that wrote tab by tab
    // would leave c behind.
    const Case cases[] = {
        {R"([{"file_path":"c","tab_order":0,"is_active":true},{"file_path":"d","tab_order":1,"is_active":false},{"file_path":"","tab_order":2,"is_active":false}])",
         invalid("file_path cannot be empty")},
        {R"([{"file_path":"c","tab_order":0,"is_active":true},{"file_path":"c","tab_order":1,"is_active":false}])",
         R"({"kind":"sqlite","message":"UNIQUE constraint failed: editor_tabs.pane_id, editor_tabs.file_path"})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refused("editor_tabs_replace_pane", std::string(R"({"input":{"pane_id":"p","tabs":)") + c.tabs + "}}"),
                  c.error_prefix);
        EXPECT_EQ(ok("editor_tabs_list_pane", R"({"paneId":"p"})"), before);
    }
    // The pane id is checked even when there are no tabs to store.
    EXPECT_EQ(refused("editor_tabs_replace_pane", R"({"input":{"pane_id":" ","tabs":[]}})"),
              invalid("pane_id cannot be empty"));

    // An empty list leaves the pane without tabs.
    EXPECT_EQ(ok("editor_tabs_replace_pane", R"({"input":{"pane_id":"p","tabs":[]}})"), "null");
    EXPECT_EQ(ok("editor_tabs_list_pane", R"({"paneId":"p"})"), "[]");
}

TEST_F(UiStateCommands, TabListingsSortByPaneBytesThenOrder) {
    ok("editor_tabs_replace_pane",
       R"({"input":{"pane_id":"b","tabs":[{"file_path":"y","tab_order":5,"is_active":false},{"file_path":"x","tab_order":-1,"is_active":true}]}})");
    ok("editor_tabs_replace_pane", R"({"input":{"pane_id":"a","tabs":[{"file_path":"z","tab_order":0,"is_active":false}]}})");
    ok("editor_tabs_replace_pane", R"({"input":{"pane_id":"B","tabs":[{"file_path":"w","tab_order":0,"is_active":false}]}})");
    // Written past the command to store a number other than 0 and 1; the listing below reads it as
    // true.
    exec_ok(*db, "UPDATE editor_tabs SET is_active = 2 WHERE pane_id = 'a'");
    // Byte order puts the capital B before a and b. Within pane b, order -1 comes before 5,
    // although y was sent first.
    EXPECT_EQ(ok("editor_tabs_list_all"),
              R"([{"pane_id":"B","file_path":"w","tab_order":0,"is_active":false},)"
              R"({"pane_id":"a","file_path":"z","tab_order":0,"is_active":true},)"
              R"({"pane_id":"b","file_path":"x","tab_order":-1,"is_active":true},)"
              R"({"pane_id":"b","file_path":"y","tab_order":5,"is_active":false}])");
    ok("editor_tabs_clear_pane", R"({"paneId":"b"})");
    // Clearing a pane that has no tabs is not an error.
    ok("editor_tabs_clear_pane", R"({"paneId":"never"})");
    EXPECT_EQ(ok("editor_tabs_list_pane", R"({"paneId":"b"})"), "[]");
}

TEST_F(UiStateCommands, FileTreeKeepsExpandedFoldersInByteOrder) {
    // src is sent twice and must still be listed once.
    for (const char* path : {"src/a", "src", "Zed", "src"})
        ok("file_tree_state_set", std::string(R"({"hiveId":"h","path":")") + path + R"(","expanded":true})");
    ok("file_tree_state_set", R"({"hiveId":"h","path":"never","expanded":false})");
    // Z sorts before s by bytes, and src comes before the longer src/a. The folder set to
    // collapsed without ever being expanded does not appear.
    EXPECT_EQ(ok("file_tree_state_list", R"({"hiveId":"h"})"),
              R"([{"hive_id":"h","path":"Zed","expanded":true},{"hive_id":"h","path":"src","expanded":true},)"
              R"({"hive_id":"h","path":"src/a","expanded":true}])");
    ok("file_tree_state_set", R"({"hiveId":"h","path":"src","expanded":false})");
    // Collapsing src takes only its own row away; src/a below it stays expanded.
    EXPECT_EQ(ok("file_tree_state_list", R"({"hiveId":"h"})"),
              R"([{"hive_id":"h","path":"Zed","expanded":true},{"hive_id":"h","path":"src/a","expanded":true}])");

    EXPECT_EQ(refused("file_tree_state_set", R"({"hiveId":"h","path":"   ","expanded":true})"),
              invalid("path cannot be empty"));
    EXPECT_EQ(refused("file_tree_state_set", R"({"hiveId":"","path":"","expanded":true})"),
              invalid("hive_id cannot be empty"));
    ok("file_tree_state_clear", R"({"hiveId":"h"})");
    EXPECT_EQ(ok("file_tree_state_list", R"({"hiveId":"h"})"), "[]");
}

TEST_F(UiStateCommands, SearchStateKeepsItsTextsAsSent) {
    EXPECT_EQ(ok("search_state_get", R"({"hiveId":"h"})"), "null");
    // An empty query and options that are not JSON are both accepted: the command stores these
    // texts without parsing them.
    ok("search_state_set", R"({"hiveId":"h","query":"","replace":"r","optsJson":"not json","expandedJson":"[1]"})");
    EXPECT_EQ(ok("search_state_get", R"({"hiveId":"h"})"),
              R"({"hive_id":"h","query":"","replace":"r","opts_json":"not json","expanded_json":"[1]"})");
    EXPECT_EQ(refused("search_state_set", R"({"hiveId":" ","query":"","replace":"","optsJson":"","expandedJson":""})"),
              invalid("hive_id cannot be empty"));
}

TEST_F(UiStateCommands, SourceControlPrefsWithoutAMessageEraseTheDraft) {
    EXPECT_EQ(ok("source_control_prefs_get", R"({"hiveId":"h"})"), "null");
    ok("source_control_prefs_set", R"({"hiveId":"h","signoff":true,"lastMessage":"wip"})");
    EXPECT_EQ(ok("source_control_prefs_get", R"({"hiveId":"h"})"), R"({"hive_id":"h","signoff":true,"last_message":"wip"})");
    // Leaving lastMessage out erases the stored wip, unlike recent_hives_add, where a missing text
    // keeps the old one.
    ok("source_control_prefs_set", R"({"hiveId":"h","signoff":false})");
    EXPECT_EQ(ok("source_control_prefs_get", R"({"hiveId":"h"})"), R"({"hive_id":"h","signoff":false,"last_message":null})");
    // An explicit null is accepted just like a missing key.
    ok("source_control_prefs_set", R"({"hiveId":"h","signoff":false,"lastMessage":null})");
    EXPECT_EQ(refused("source_control_prefs_set", R"({"hiveId":"","signoff":true})"), invalid("hive_id cannot be empty"));
}

TEST_F(UiStateCommands, DiffLayoutIsOneOfTwoExactWords) {
    EXPECT_EQ(ok("diff_prefs_get", R"({"hiveId":"h"})"), "null");
    // The quotes around the two words carry a backslash because this is the reply's JSON text.
    const std::string refusal = R"({"kind":"invalid","message":"layout must be one of [\"side-by-side\", \"inline\"]"})";
    // Case, a leading blank and blanks in place of hyphens each count as a difference, and the
    // empty text is no default.
    for (const char* layout : {"Inline", " inline", "side by side", ""})
        EXPECT_EQ(refused("diff_prefs_set", std::string(R"({"hiveId":"h","layout":")") + layout + R"("})"), refusal)
            << layout;
    ok("diff_prefs_set", R"({"hiveId":"h","layout":"inline"})");
    EXPECT_EQ(ok("diff_prefs_get", R"({"hiveId":"h"})"), R"({"hive_id":"h","layout":"inline"})");
    // Hive and layout are both wrong here, and the hive is reported.
    EXPECT_EQ(refused("diff_prefs_set", R"({"hiveId":" ","layout":"bogus"})"), invalid("hive_id cannot be empty"));
}

}  // namespace
}  // namespace quellorn::testing
