// The JSON forms of the store's records: how the argument records are read
// (object or positional form) and how the results are written, members in
// declaration order.
#pragma once

#include <string>

#include "db/store/records.hpp"
#include "json/describe.hpp"
#include "json/writer.hpp"

namespace quellorn::store {

// ---- Readers ----

inline auto json_record(json::Tag<UpsertEditorStateInput>) {
    using T = UpsertEditorStateInput;
    // The order of the descriptors is also the order of the positional form: element three is
    // `cursor_head` and element four `cursor_anchor`. Moving a line here changes the meaning of
    // positional input even though the object form reads as before.
    return json::record("UpsertEditorStateInput", json::required("hive_id", &T::hive_id),
                        json::required("file_path", &T::file_path), json::required("cursor_head", &T::cursor_head),
                        json::required("cursor_anchor", &T::cursor_anchor),
                        json::required("scroll_top", &T::scroll_top));
}

// Has no `pane_id`, unlike the EditorTab that is written out, because ReplacePaneTabsInput names
// the pane once beside its tabs.
inline auto json_record(json::Tag<TabSlot>) {
    using T = TabSlot;
    return json::record("TabSlot", json::required("file_path", &T::file_path),
                        json::required("tab_order", &T::tab_order), json::required("is_active", &T::is_active));
}

inline auto json_record(json::Tag<ReplacePaneTabsInput>) {
    using T = ReplacePaneTabsInput;
    return json::record("ReplacePaneTabsInput", json::required("pane_id", &T::pane_id),
                        json::required("tabs", &T::tabs));
}

inline auto json_record(json::Tag<RecentHiveUpsert>) {
    using T = RecentHiveUpsert;
    // The two JSON texts may be left out and then keep the default of the C++ member. They stand
    // last, so a shorter positional form can still supply the required four. `last_opened_at` and
    // `bookmarked`, which RecentHive writes, are not read here.
    return json::record("RecentHiveUpsert", json::required("hive_id", &T::hive_id), json::required("path", &T::path),
                        json::required("name", &T::name), json::required("color", &T::color),
                        json::optional_defaulted("layout_json", &T::layout_json),
                        json::optional_defaulted("cli_distribution_json", &T::cli_distribution_json));
}

inline auto json_record(json::Tag<LayoutPresetCreate>) {
    using T = LayoutPresetCreate;
    return json::record("LayoutPresetCreate", json::required("name", &T::name),
                        json::required("layout_json", &T::layout_json));
}

inline auto json_record(json::Tag<GraphLayoutPointInput>) {
    using T = GraphLayoutPointInput;
    // Described under the name of the output record, not that of T. An empty x or y is resolved
    // later by `to_point()`, which makes it NaN.
    return json::record("GraphLayoutPoint", json::required("file_id", &T::file_id), json::required("x", &T::x),
                        json::required("y", &T::y));
}

// The same two spellings are compared as plain text in `db_create_room_preset` and
// `room_preset_from_row`, so a new mode must be added in all three places.
constexpr auto json_variants(json::Tag<QueenMode>) {
    return json::variants<QueenMode>({{"standby", QueenMode::Standby}, {"active", QueenMode::Active}});
}

// Serves both the resource file and the distribution text stored with a user preset. No lower
// bound for `count` is stated here; for built-ins the registry asks for at least 1.
inline auto json_record(json::Tag<CliSlotAllocation>) {
    using T = CliSlotAllocation;
    return json::record("CliSlotAllocation", json::required("cli_id", &T::cli_id), json::required("count", &T::count),
                        json::optional_defaulted("model_variant", &T::model_variant));
}

// The file form: seven members; `created_at` is not among them.
inline auto json_record(json::Tag<RoomPreset>) {
    using T = RoomPreset;
    return json::record("RoomPreset", json::required("id", &T::id), json::required("name", &T::name),
                        json::required("description", &T::description),
                        json::required("layout_json", &T::layout_json),
                        json::required("default_cli_distribution", &T::default_cli_distribution),
                        json::required("queen_mode", &T::queen_mode), json::required("is_builtin", &T::is_builtin));
}

inline auto json_record(json::Tag<RoomPresetsFile>) {
    using T = RoomPresetsFile;
    // The whole text is decoded before `schema_version` is compared, so a file whose presets have
    // another shape fails as a parse error and not with the message about an unsupported version.
    return json::record("RoomPresetsFile", json::required("schema_version", &T::schema_version),
                        json::required("presets", &T::presets));
}

// ---- Writers ----

void write_json(std::string& out, const EditorState& v);
// These overloads live in the namespace of the records so that argument-dependent lookup can find
// them from the json templates, for example when a list of allocations is written.
void write_json(std::string& out, const EditorTab& v);
void write_json(std::string& out, const FileTreeState& v);
void write_json(std::string& out, const SearchState& v);
void write_json(std::string& out, const SourceControlPrefs& v);
void write_json(std::string& out, const DiffPrefs& v);
void write_json(std::string& out, const RecentFile& v);
void write_json(std::string& out, const RecentHive& v);
void write_json(std::string& out, const Bookmark& v);
void write_json(std::string& out, const BookmarkWithMeta& v);
void write_json(std::string& out, const WizardDraft& v);
void write_json(std::string& out, const LayoutPreset& v);
void write_json(std::string& out, const RecentLayout& v);
void write_json(std::string& out, const GraphLayoutPoint& v);
void write_json(std::string& out, const CliSlotAllocation& v);
// The result form: eight members, `layout_json` as a JSON value (keys in order).
void write_json(std::string& out, const RoomPreset& v);

}  // namespace quellorn::store
