// The store's commands against the protocol's list, and the error form every
// one of them answers with when its store operation fails.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "store_fixture.hpp"

namespace quellorn::testing {
namespace {

// A valid call of every store command.
const std::map<std::string, std::string> kValidCalls = {
    {"app_kv_get", R"({"key":"k"})"},
    {"app_kv_set", R"({"key":"k","value":"v"})"},
    {"bookmarks_add", R"({"hiveId":"h"})"},
    {"bookmarks_list", "{}"},
    {"bookmarks_list_with_meta", "{}"},
    {"bookmarks_remove", R"({"hiveId":"h"})"},
    {"diff_prefs_get", R"({"hiveId":"h"})"},
    {"diff_prefs_set", R"({"hiveId":"h","layout":"inline"})"},
    {"editor_state_delete", R"({"hiveId":"h","filePath":"f"})"},
    {"editor_state_get", R"({"hiveId":"h","filePath":"f"})"},
    {"editor_state_upsert",
     R"({"input":{"hive_id":"h","file_path":"f","cursor_head":1,"cursor_anchor":1,"scroll_top":0}})"},
    {"editor_tabs_clear_pane", R"({"paneId":"p"})"},
    {"editor_tabs_list_all", "{}"},
    {"editor_tabs_list_pane", R"({"paneId":"p"})"},
    {"editor_tabs_replace_pane", R"({"input":{"pane_id":"p","tabs":[]}})"},
    {"file_tree_state_clear", R"({"hiveId":"h"})"},
    {"file_tree_state_list", R"({"hiveId":"h"})"},
    {"file_tree_state_set", R"({"hiveId":"h","path":"src","expanded":true})"},
    {"graph_layout_cache_clear", R"({"hubHash":"hub"})"},
    {"graph_layout_cache_list", R"({"hubHash":"hub"})"},
    {"graph_layout_cache_upsert", R"({"hubHash":"hub","points":[{"file_id":"a","x":1,"y":2}]})"},
    {"layout_presets_create", R"({"input":{"name":"Grid","layout_json":"{}"}})"},
    {"layout_presets_delete", R"({"id":"lp_x"})"},
    {"layout_presets_list", "{}"},
    {"recent_files_clear", R"({"hiveId":"h"})"},
    {"recent_files_forget", R"({"hiveId":"h","filePath":"f"})"},
    {"recent_files_list", R"({"hiveId":"h"})"},
    {"recent_files_touch", R"({"hiveId":"h","filePath":"f","openedAt":1})"},
    {"recent_hives_add", R"({"input":{"hive_id":"h","path":"/p","name":"n","color":"jade"}})"},
    {"recent_hives_list", "{}"},
    {"recent_hives_remove", R"({"hiveId":"h"})"},
    {"recent_layouts_add", R"({"layoutJson":"{}"})"},
    {"recent_layouts_list", "{}"},
    {"room_presets_create_from_current", R"({"hiveId":"h","name":"Snap"})"},
    {"room_presets_delete", R"({"id":"rp_x"})"},
    {"room_presets_get", R"({"id":"rp_x"})"},
    {"room_presets_list", "{}"},
    {"search_state_get", R"({"hiveId":"h"})"},
    {"search_state_set", R"({"hiveId":"h","query":"","replace":"","optsJson":"{}","expandedJson":"[]"})"},
    {"source_control_prefs_get", R"({"hiveId":"h"})"},
    {"source_control_prefs_set", R"({"hiveId":"h","signoff":true})"},
    {"wizard_draft_clear", "{}"},
    {"wizard_draft_get", "{}"},
    {"wizard_draft_save", R"({"step":1,"payloadJson":"{}"})"},
};

// Walks from the store's table to the protocol list, so the list may hold names of other commands.
// A command that vanished from the store would go unnoticed by the loop, and the fixed count is
// there to catch it.
TEST(StoreCommandTable, NamesAndRunModesMatchTheProtocolList) {
    std::ifstream list(std::string(QUELLORN_TEST_DIR) + "/command_names.tsv");
    // Stops at once if the list can't be opened, since an empty map would otherwise be reported as
    // an unknown command name.
    ASSERT_TRUE(list.good());
    std::map<std::string, std::string> protocol;
    // Extraction splits at any whitespace, tabs included, and takes the first two columns. If a
    // name occurs twice, the later line wins.
    for (std::string line; std::getline(list, line);) {
        std::istringstream fields(line);
        std::string name, mode;
        fields >> name >> mode;
        protocol[name] = mode;
    }
    const auto commands = app::commands::store_commands();
    // Adding or removing a store command means changing this number together with kValidCalls,
    // which holds 44 calls too.
    EXPECT_EQ(commands.size(), 44u);
    for (const auto& entry : commands) {
        const std::string name(entry.name);
        // This has to come before the protocol[name] lookup below, because operator[] would insert
        // an empty mode for an unknown name and the failure would then look like a wrong mode.
        ASSERT_TRUE(protocol.count(name)) << name;
        // Any mode other than Inline and Synchronous falls through to "async", so a further
        // RunMode value would be compared under that name.
        const char* mode = entry.mode == app::RunMode::Inline ? "inline"
                           : entry.mode == app::RunMode::Synchronous ? "sync"
                                                                     : "async";
        EXPECT_EQ(protocol[name], mode) << name;
        EXPECT_TRUE(kValidCalls.count(name)) << name << " has no call in this test";
    }
}

TEST(StoreCommandTable, EveryCommandAnswersADbErrorObjectWhenTheStoreFails) {
    // A database without any table: every statement fails in SQLite.
    TempFolder tmp;
    auto settings = quiet_open_settings();
    // With no migrations the open itself still succeeds and leaves a database without tables, so
    // the failure first appears when a command runs its statement.
    settings.migrations = {};
    auto empty = db::db_open_and_migrate(tmp / "empty.db", settings);
    // The handle is dereferenced below, so a failed open has to end the test here.
    ASSERT_TRUE(empty);
    DispatchHarness harness(app::commands::store_commands());
    // Both states must be registered. Otherwise a command would answer the plain "state not
    // managed" string before reaching SQLite, and the error object would not be tested.
    harness.states.manage(*empty);
    harness.states.manage(shipped_room_presets());

    // Each call must have arguments that decode, or the decoder's string error would come back
    // instead. Calls with little to do count too: replacing a pane with an empty tab list or
    // deleting an unknown id must still reach a statement and fail.
    for (const auto& [command, args] : kValidCalls) {
        auto answer = harness.call(command, args);
        ASSERT_FALSE(answer.ok) << command << " -> " << answer.json;
        // A prefix test, because the table name that follows differs from command to command. For
        // app_kv_get the answer has to begin with kind "sqlite" and "no such table: ", whatever
        // comes after.
        EXPECT_EQ(answer.json.rfind(R"({"kind":"sqlite","message":"no such table: )", 0), 0u)
            << command << " -> " << answer.json;
    }
}

// The harness gets no states at all, unlike the test above. The answer is a plain JSON string and
// not the kind/message object, so the two failures can be told apart by their shape.
TEST(StoreCommandTable, MissingStateIsAnsweredBeforeTheStoreIsTouched) {
    DispatchHarness harness(app::commands::store_commands());
    auto answer = harness.call("app_kv_get", R"({"key":"k"})");
    ASSERT_FALSE(answer.ok);
    EXPECT_EQ(answer.json,
              R"("state not managed for field `db` on command `app_kv_get`. You must register the state before using this command")");
    // `registry` is taken before `db`.
    auto presets = harness.call("room_presets_list");
    // Neither state is registered, so the field named in the message shows which one is looked up
    // first. Swapping that order in the command would change this text to `db`.
    EXPECT_EQ(presets.json,
              R"("state not managed for field `registry` on command `room_presets_list`. You must register the state before using this command")");
}

}  // namespace
}  // namespace quellorn::testing
