// Each wrapper reads its arguments in order, then takes its managed state
// (`registry` before `db`), calls one store operation and answers its result as
// JSON or its DbError as {"kind", "message"}.
#include "app/commands/store_wrappers.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/commands/command_groups.hpp"
#include "app/invocation.hpp"
#include "db/db.hpp"
#include "db/store/editor_store.hpp"
#include "db/store/graph_layout_store.hpp"
#include "db/store/recent_store.hpp"
#include "db/store/records_json.hpp"
#include "db/store/room_presets_store.hpp"
#include "db/store/view_prefs_store.hpp"
#include "db/store/wizard_store.hpp"

namespace quellorn::app::commands {

namespace {

using db::Db;
namespace store = quellorn::store;

// ---- Key-value pairs, editor state, editor tabs ----

void invoke_app_kv_get(CommandCall call, const CommandEnv& env) {
    // The Invocation takes the call over by move, so later reads go through inv and call must not
    // be used again. The name given here is repeated in the table at the end of the file; a rename
    // has to change both.
    Invocation inv(std::move(call), "app_kv_get", env.states);
    auto key = inv.arg<std::string>("key");
    // A failed read ends the wrapper before the database is asked for, so the store is not called
    // with a missing key. The test looks at the read and not at the text: an emptiness rule for
    // keys would not belong to this line.
    if (!key) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::app_kv_get(*db, *key));
}

void invoke_app_kv_set(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "app_kv_set", env.states);
    // Key and value are both strings, so exchanging them in the store call would compile and file
    // the pair under its value. Both are read before the write, which means a bad value leaves the
    // stored pair as it was.
    auto key = inv.arg<std::string>("key");
    if (!key) return;
    auto value = inv.arg<std::string>("value");
    if (!value) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::app_kv_set(*db, *key, *value));
}

void invoke_editor_state_get(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "editor_state_get", env.states);
    // Hive and file path together name one editor state. The get and delete wrappers pass them in
    // the same order, hive first; the compiler cannot catch a swap, since both are strings.
    auto hive_id = inv.arg<std::string>("hiveId");
    if (!hive_id) return;
    auto file_path = inv.arg<std::string>("filePath");
    if (!file_path) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::editor_state_get(*db, *hive_id, *file_path));
}

void invoke_editor_state_upsert(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "editor_state_upsert", env.states);
    // The whole record arrives as one argument, so a single check covers its fields. A new field
    // is a change to UpsertEditorStateInput and its reading from JSON, not to this wrapper.
    auto input = inv.arg<store::UpsertEditorStateInput>("input");
    if (!input) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::editor_state_upsert(*db, *input));
}

void invoke_editor_state_delete(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "editor_state_delete", env.states);
    // The same pair of arguments as in the get wrapper is needed; there is no form here that
    // deletes by hive alone.
    auto hive_id = inv.arg<std::string>("hiveId");
    if (!hive_id) return;
    auto file_path = inv.arg<std::string>("filePath");
    if (!file_path) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::editor_state_delete(*db, *hive_id, *file_path));
}

void invoke_editor_tabs_list_all(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "editor_tabs_list_all", env.states);
    // With no arguments to read, the missing database is the one thing that can end this wrapper
    // early.
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::editor_tabs_list_all(*db));
}

void invoke_editor_tabs_list_pane(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "editor_tabs_list_pane", env.states);
    // The pane id alone selects the tabs. No hive id is passed, unlike the editor state commands
    // above.
    auto pane_id = inv.arg<std::string>("paneId");
    if (!pane_id) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::editor_tabs_list_pane(*db, *pane_id));
}

void invoke_editor_tabs_replace_pane(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "editor_tabs_replace_pane", env.states);
    // The pane and its new tabs travel in one input, so the store gets the full replacement in a
    // single call. Splitting this into a clear and an add would let another command see the pane
    // in between.
    auto input = inv.arg<store::ReplacePaneTabsInput>("input");
    if (!input) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::editor_tabs_replace_pane(*db, *input));
}

void invoke_editor_tabs_clear_pane(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "editor_tabs_clear_pane", env.states);
    // Takes only the pane id, where replacing takes a whole input. The table also runs it
    // differently: clearing is Synchronous, while replacing and both listings are Inline.
    auto pane_id = inv.arg<std::string>("paneId");
    if (!pane_id) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::editor_tabs_clear_pane(*db, *pane_id));
}

// ---- Per-hive view preferences ----

void invoke_file_tree_state_list(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "file_tree_state_list", env.states);
    // The list is asked for per hive, with no path filter; a caller that wants one folder has to
    // pick it from the result.
    auto hive_id = inv.arg<std::string>("hiveId");
    if (!hive_id) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::file_tree_state_list(*db, *hive_id));
}

void invoke_file_tree_state_set(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "file_tree_state_set", env.states);
    auto hive_id = inv.arg<std::string>("hiveId");
    if (!hive_id) return;
    auto path = inv.arg<std::string>("path");
    if (!path) return;
    auto expanded = inv.arg<bool>("expanded");
    // This tests whether the flag was read, not the flag itself. For expanded = false the read
    // holds a value, so !expanded is false, the wrapper goes on and *expanded hands false to the
    // store. Testing *expanded here would make it impossible to record a collapsed folder.
    if (!expanded) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::file_tree_state_set(*db, *hive_id, *path, *expanded));
}

void invoke_file_tree_state_clear(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "file_tree_state_clear", env.states);
    // Only the hive is named, so this cannot clear a single path; one folder is changed through
    // file_tree_state_set.
    auto hive_id = inv.arg<std::string>("hiveId");
    if (!hive_id) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::file_tree_state_clear(*db, *hive_id));
}

void invoke_search_state_get(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "search_state_get", env.states);
    // The hive id is the whole key of the search state: the get wrapper reads nothing else, and
    // the set wrapper puts it first in the row.
    auto hive_id = inv.arg<std::string>("hiveId");
    if (!hive_id) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::search_state_get(*db, *hive_id));
}

void invoke_search_state_set(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "search_state_set", env.states);
    // Five strings are read one after another and the store is called last. If optsJson fails, for
    // instance, the hive id, query and replacement already read are dropped and the stored row
    // stays untouched.
    auto hive_id = inv.arg<std::string>("hiveId");
    if (!hive_id) return;
    auto query = inv.arg<std::string>("query");
    if (!query) return;
    auto replace = inv.arg<std::string>("replace");
    if (!replace) return;
    auto opts_json = inv.arg<std::string>("optsJson");
    if (!opts_json) return;
    auto expanded_json = inv.arg<std::string>("expandedJson");
    if (!expanded_json) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    // The strings are moved out of their results into the row, so none of the five may be read
    // after this statement. The braces fill SearchState by position, which ties this order to the
    // order of its fields.
    inv.answer(store::search_state_set(
        *db, store::SearchState{std::move(*hive_id), std::move(*query), std::move(*replace), std::move(*opts_json),
                                std::move(*expanded_json)}));
}

void invoke_source_control_prefs_get(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "source_control_prefs_get", env.states);
    // One hive id selects the preferences; signoff and last message are not asked for singly but
    // come back in the store's one result.
    auto hive_id = inv.arg<std::string>("hiveId");
    if (!hive_id) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::source_control_prefs_get(*db, *hive_id));
}

void invoke_source_control_prefs_set(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "source_control_prefs_set", env.states);
    auto hive_id = inv.arg<std::string>("hiveId");
    if (!hive_id) return;
    // As with expanded above, the check concerns the read, so a signoff of false is passed on and
    // saved like true.
    auto signoff = inv.arg<bool>("signoff");
    if (!signoff) return;
    // Unlike the two arguments before it, this one is read as optional. The check below covers the
    // read only, and *last_message goes to the store as it came, without a default text from here.
    auto last_message = inv.optional_arg<std::string>("lastMessage");
    if (!last_message) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::source_control_prefs_set(*db, *hive_id, *signoff, *last_message));
}

void invoke_diff_prefs_get(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "diff_prefs_get", env.states);
    auto hive_id = inv.arg<std::string>("hiveId");
    if (!hive_id) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::diff_prefs_get(*db, *hive_id));
}

void invoke_diff_prefs_set(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "diff_prefs_set", env.states);
    auto hive_id = inv.arg<std::string>("hiveId");
    if (!hive_id) return;
    // The layout is handed on as plain text. This wrapper compares it with no list of known
    // layouts, so a new layout name needs no change here.
    auto layout = inv.arg<std::string>("layout");
    if (!layout) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::diff_prefs_set(*db, *hive_id, *layout));
}

// ---- Recent files ----

void invoke_recent_files_list(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "recent_files_list", env.states);
    auto hive_id = inv.arg<std::string>("hiveId");
    if (!hive_id) return;
    // The limit is unsigned, so a negative count has no form here. No default and no upper bound
    // is applied in this wrapper; *limit reaches the store as read, and what it means when left
    // out is for recent_files_list to settle.
    auto limit = inv.optional_arg<std::uint64_t>("limit");
    if (!limit) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::recent_files_list(*db, *hive_id, *limit));
}

void invoke_recent_files_touch(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "recent_files_touch", env.states);
    auto hive_id = inv.arg<std::string>("hiveId");
    if (!hive_id) return;
    auto file_path = inv.arg<std::string>("filePath");
    if (!file_path) return;
    // The opening time comes from the caller as a signed 64-bit number, and no clock is read here.
    // Sending the same call twice therefore passes the same time twice, and its unit has to be
    // agreed between the caller and the store.
    auto opened_at = inv.arg<std::int64_t>("openedAt");
    if (!opened_at) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::recent_files_touch(*db, *hive_id, *file_path, *opened_at));
}

void invoke_recent_files_forget(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "recent_files_forget", env.states);
    // Forgetting needs both the hive and the file. The path check matters because the clear
    // command below differs only by having no path: it works on the hive as a whole.
    auto hive_id = inv.arg<std::string>("hiveId");
    if (!hive_id) return;
    auto file_path = inv.arg<std::string>("filePath");
    if (!file_path) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::recent_files_forget(*db, *hive_id, *file_path));
}

void invoke_recent_files_clear(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "recent_files_clear", env.states);
    // Only the hive id stands between this call and the loss of that hive's list, so it must be
    // read and checked before the store is reached.
    auto hive_id = inv.arg<std::string>("hiveId");
    if (!hive_id) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::recent_files_clear(*db, *hive_id));
}

// ---- Recent hives and bookmarks ----

void invoke_recent_hives_list(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "recent_hives_list", env.states);
    // This list is not tied to one hive, so the limit is the sole argument. It has the same 64-bit
    // type as the limit for recent files, and is likewise passed on without a bound.
    auto limit = inv.optional_arg<std::uint64_t>("limit");
    if (!limit) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::recent_hives_list(*db, *limit));
}

void invoke_recent_hives_add(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "recent_hives_add", env.states);
    // Adding takes a full record, while removing below needs just the hive id. The record type is
    // named as an upsert, so the treatment of a hive already listed is the store's matter and is
    // not tested here.
    auto input = inv.arg<store::RecentHiveUpsert>("input");
    if (!input) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::recent_hives_add(*db, *input));
}

void invoke_recent_hives_remove(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "recent_hives_remove", env.states);
    auto hive_id = inv.arg<std::string>("hiveId");
    if (!hive_id) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::recent_hives_remove(*db, *hive_id));
}

void invoke_bookmarks_list(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "bookmarks_list", env.states);
    // This wrapper and the next take no arguments and differ only in the store function they call.
    // They stay two commands because their results differ in type, and a caller picks the form by
    // name.
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::bookmarks_list(*db));
}

void invoke_bookmarks_list_with_meta(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "bookmarks_list_with_meta", env.states);
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::bookmarks_list_with_meta(*db));
}

void invoke_bookmarks_add(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "bookmarks_add", env.states);
    // A bookmark is made from the hive id alone. No title or path can be supplied with the call,
    // and the wrapper does not look up whether the hive is known or already bookmarked.
    auto hive_id = inv.arg<std::string>("hiveId");
    if (!hive_id) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::bookmarks_add(*db, *hive_id));
}

void invoke_bookmarks_remove(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "bookmarks_remove", env.states);
    auto hive_id = inv.arg<std::string>("hiveId");
    if (!hive_id) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::bookmarks_remove(*db, *hive_id));
}

// ---- Wizard draft, layout presets, recent layouts ----

void invoke_wizard_draft_get(CommandCall call, const CommandEnv& env) {
    // No user is read from the call. The get, save and clear wrappers fill in kLocalUser
    // themselves, so a draft saved by one is found by the others; changing the constant in one
    // place only would separate them.
    Invocation inv(std::move(call), "wizard_draft_get", env.states);
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::wizard_draft_get(*db, store::kLocalUser));
}

void invoke_wizard_draft_save(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "wizard_draft_save", env.states);
    auto step = inv.arg<std::int64_t>("step");
    // Step 0 passes, because the test asks whether a number was read and not whether it is
    // nonzero. For step = 0 the result holds 0, !step is false and *step hands 0 on. Negative
    // steps are not turned away here either, as the type is signed.
    if (!step) return;
    // The payload stays a string. It is not parsed in this wrapper, so a change in the wizard's
    // own fields needs no change here.
    auto payload_json = inv.arg<std::string>("payloadJson");
    if (!payload_json) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::wizard_draft_save(*db, store::kLocalUser, *step, *payload_json));
}

void invoke_wizard_draft_clear(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "wizard_draft_clear", env.states);
    // Clearing takes no step: the draft is dropped as a whole for the local user.
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::wizard_draft_clear(*db, store::kLocalUser));
}

void invoke_layout_presets_list(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "layout_presets_list", env.states);
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::layout_presets_list(*db));
}

void invoke_layout_presets_create(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "layout_presets_create", env.states);
    // The create command reads one input object, whereas delete takes a bare id. The id to delete
    // has to come from an earlier answer, since no lookup by name is offered here.
    auto input = inv.arg<store::LayoutPresetCreate>("input");
    if (!input) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::layout_presets_create(*db, *input));
}

void invoke_layout_presets_delete(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "layout_presets_delete", env.states);
    auto id = inv.arg<std::string>("id");
    if (!id) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::layout_presets_delete(*db, *id));
}

void invoke_recent_layouts_list(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "recent_layouts_list", env.states);
    // This limit is a uint8_t, unlike the 64-bit limits for recent files and hives. It can hold 0
    // to 255, so a request for 300 layouts cannot reach the store as 300. Widening it means
    // checking the parameter type of recent_layouts_list too.
    auto limit = inv.optional_arg<std::uint8_t>("limit");
    if (!limit) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::recent_layouts_list(*db, *limit));
}

void invoke_recent_layouts_add(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "recent_layouts_add", env.states);
    // The layout is passed as text and is the only thing sent; neither a name nor a time goes with
    // it.
    auto layout_json = inv.arg<std::string>("layoutJson");
    if (!layout_json) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::recent_layouts_add(*db, *layout_json));
}

// ---- Room presets ----

void invoke_room_presets_list(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "room_presets_list", env.states);
    // Two states are needed, and the registry is taken first: if both were missing, the registry
    // would be the one to end the call. The store function wants them the other way round,
    // database before registry.
    auto registry = inv.state<store::RoomPresetRegistry>("registry");
    if (!registry) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::room_presets_list(*db, *registry));
}

void invoke_room_presets_get(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "room_presets_get", env.states);
    // The argument is read before either state, so a call with a bad id ends without touching the
    // registry or the database.
    auto id = inv.arg<std::string>("id");
    if (!id) return;
    auto registry = inv.state<store::RoomPresetRegistry>("registry");
    if (!registry) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::room_presets_get(*db, *registry, *id));
}

void invoke_room_presets_delete(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "room_presets_delete", env.states);
    auto id = inv.arg<std::string>("id");
    if (!id) return;
    // Deleting passes the registry along as well as the id, so the store function can consult both
    // sources of presets. This command therefore cannot run without a registry, even though it
    // changes the database.
    auto registry = inv.state<store::RoomPresetRegistry>("registry");
    if (!registry) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::room_presets_delete(*db, *registry, *id));
}

void invoke_room_presets_create_from_current(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "room_presets_create_from_current", env.states);
    // The hive and the new name are strings in that order, and a swap would compile. No registry
    // is taken here, in contrast to the other three preset commands.
    auto hive_id = inv.arg<std::string>("hiveId");
    if (!hive_id) return;
    auto name = inv.arg<std::string>("name");
    if (!name) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::room_presets_create_from_current(*db, *hive_id, *name));
}

// ---- Graph layout cache ----

void invoke_graph_layout_cache_list(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "graph_layout_cache_list", env.states);
    // The hub hash is the key of the cached layout in the list, upsert and clear wrappers. It is
    // passed on as text and is not computed or compared here, so the caller must send the same
    // hash to find what it saved.
    auto hub_hash = inv.arg<std::string>("hubHash");
    if (!hub_hash) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::graph_layout_cache_list(*db, *hub_hash));
}

void invoke_graph_layout_cache_upsert(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "graph_layout_cache_upsert", env.states);
    auto hub_hash = inv.arg<std::string>("hubHash");
    if (!hub_hash) return;
    // The points are read as one list, so a single check decides for the whole batch before any
    // point is converted.
    auto inputs = inv.arg<std::vector<store::GraphLayoutPointInput>>("points");
    if (!inputs) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    // The conversion waits until the database is at hand, so a call that cannot be saved does no
    // copying. Three inputs give three points in the same order; repeated ones are not merged
    // here, and an empty list still calls the save with no points.
    std::vector<store::GraphLayoutPoint> points;
    points.reserve(inputs->size());
    for (const auto& input : *inputs) points.push_back(input.to_point());
    inv.answer(store::graph_layout_cache_save(*db, *hub_hash, points));
}

void invoke_graph_layout_cache_clear(CommandCall call, const CommandEnv& env) {
    Invocation inv(std::move(call), "graph_layout_cache_clear", env.states);
    auto hub_hash = inv.arg<std::string>("hubHash");
    if (!hub_hash) return;
    auto db = inv.state<Db>("db");
    if (!db) return;
    inv.answer(store::graph_layout_cache_clear(*db, *hub_hash));
}

}  // namespace

// The wrappers above have internal linkage, so other files reach them only through the pointers in
// this table. A new wrapper has to get a row here to be callable by name.
std::span<const CommandEntry> store_commands() {
    using enum RunMode;
    // Rows stand in ascending name order, which new ones should keep. The mode is chosen per row:
    // the graph layout list and upsert, the room preset creation and the editor tab list and
    // replace commands are Inline, the rest Synchronous.
    static constexpr CommandEntry kCommands[] = {
        {"app_kv_get", Synchronous, invoke_app_kv_get},
        {"app_kv_set", Synchronous, invoke_app_kv_set},
        {"bookmarks_add", Synchronous, invoke_bookmarks_add},
        {"bookmarks_list", Synchronous, invoke_bookmarks_list},
        {"bookmarks_list_with_meta", Synchronous, invoke_bookmarks_list_with_meta},
        {"bookmarks_remove", Synchronous, invoke_bookmarks_remove},
        {"diff_prefs_get", Synchronous, invoke_diff_prefs_get},
        {"diff_prefs_set", Synchronous, invoke_diff_prefs_set},
        {"editor_state_delete", Synchronous, invoke_editor_state_delete},
        {"editor_state_get", Synchronous, invoke_editor_state_get},
        {"editor_state_upsert", Synchronous, invoke_editor_state_upsert},
        {"editor_tabs_clear_pane", Synchronous, invoke_editor_tabs_clear_pane},
        {"editor_tabs_list_all", Inline, invoke_editor_tabs_list_all},
        {"editor_tabs_list_pane", Inline, invoke_editor_tabs_list_pane},
        {"editor_tabs_replace_pane", Inline, invoke_editor_tabs_replace_pane},
        {"file_tree_state_clear", Synchronous, invoke_file_tree_state_clear},
        {"file_tree_state_list", Synchronous, invoke_file_tree_state_list},
        {"file_tree_state_set", Synchronous, invoke_file_tree_state_set},
        {"graph_layout_cache_clear", Synchronous, invoke_graph_layout_cache_clear},
        {"graph_layout_cache_list", Inline, invoke_graph_layout_cache_list},
        {"graph_layout_cache_upsert", Inline, invoke_graph_layout_cache_upsert},
        {"layout_presets_create", Synchronous, invoke_layout_presets_create},
        {"layout_presets_delete", Synchronous, invoke_layout_presets_delete},
        {"layout_presets_list", Synchronous, invoke_layout_presets_list},
        {"recent_files_clear", Synchronous, invoke_recent_files_clear},
        {"recent_files_forget", Synchronous, invoke_recent_files_forget},
        {"recent_files_list", Synchronous, invoke_recent_files_list},
        {"recent_files_touch", Synchronous, invoke_recent_files_touch},
        {"recent_hives_add", Synchronous, invoke_recent_hives_add},
        {"recent_hives_list", Synchronous, invoke_recent_hives_list},
        {"recent_hives_remove", Synchronous, invoke_recent_hives_remove},
        {"recent_layouts_add", Synchronous, invoke_recent_layouts_add},
        {"recent_layouts_list", Synchronous, invoke_recent_layouts_list},
        {"room_presets_create_from_current", Inline, invoke_room_presets_create_from_current},
        {"room_presets_delete", Synchronous, invoke_room_presets_delete},
        {"room_presets_get", Synchronous, invoke_room_presets_get},
        {"room_presets_list", Synchronous, invoke_room_presets_list},
        {"search_state_get", Synchronous, invoke_search_state_get},
        {"search_state_set", Synchronous, invoke_search_state_set},
        {"source_control_prefs_get", Synchronous, invoke_source_control_prefs_get},
        {"source_control_prefs_set", Synchronous, invoke_source_control_prefs_set},
        {"wizard_draft_clear", Synchronous, invoke_wizard_draft_clear},
        {"wizard_draft_get", Synchronous, invoke_wizard_draft_get},
        {"wizard_draft_save", Synchronous, invoke_wizard_draft_save},
    };
    // The span only points at the rows and copies none, which works because the array is static.
    return kCommands;
}

}  // namespace quellorn::app::commands
