// The records the store operations take and answer. Their JSON forms (argument
// readers and result writers) are declared in records_json.hpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/value.hpp"

namespace quellorn::store {

// ---- Key-value pairs, editor state and tabs ----

struct UpsertEditorStateInput {
    std::string hive_id;
    std::string file_path;
    std::int64_t cursor_head = 0;
    std::int64_t cursor_anchor = 0;
    std::int64_t scroll_top = 0;
};

struct EditorState {
    std::string hive_id;
    std::string file_path;
    std::int64_t cursor_head = 0;
    std::int64_t cursor_anchor = 0;
    std::int64_t scroll_top = 0;
    std::int64_t updated_at = 0;
    friend bool operator==(const EditorState&, const EditorState&) = default;
};

struct TabSlot {
    std::string file_path;
    std::int64_t tab_order = 0;
    bool is_active = false;
};

struct ReplacePaneTabsInput {
    std::string pane_id;
    std::vector<TabSlot> tabs;
};

struct EditorTab {
    std::string pane_id;
    std::string file_path;
    std::int64_t tab_order = 0;
    bool is_active = false;
    friend bool operator==(const EditorTab&, const EditorTab&) = default;
};

// ---- Per-hive view preferences ----

struct FileTreeState {
    std::string hive_id;
    std::string path;
    bool expanded = false;
    friend bool operator==(const FileTreeState&, const FileTreeState&) = default;
};

struct SearchState {
    std::string hive_id;
    std::string query;
    std::string replace;
    std::string opts_json;
    std::string expanded_json;
    friend bool operator==(const SearchState&, const SearchState&) = default;
};

struct SourceControlPrefs {
    std::string hive_id;
    bool signoff = false;
    std::optional<std::string> last_message;
    friend bool operator==(const SourceControlPrefs&, const SourceControlPrefs&) = default;
};

struct DiffPrefs {
    std::string hive_id;
    std::string layout;
    friend bool operator==(const DiffPrefs&, const DiffPrefs&) = default;
};

// ---- Recent files, recent hives, bookmarks ----

struct RecentFile {
    std::string file_path;
    std::int64_t opened_at = 0;
    friend bool operator==(const RecentFile&, const RecentFile&) = default;
};

struct RecentHiveUpsert {
    std::string hive_id;
    std::string path;
    std::string name;
    std::string color;
    std::optional<std::string> layout_json;
    std::optional<std::string> cli_distribution_json;
};

struct RecentHive {
    std::string hive_id;
    std::string path;
    std::string name;
    std::string color;
    std::optional<std::string> layout_json;
    std::optional<std::string> cli_distribution_json;
    std::int64_t last_opened_at = 0;
    bool bookmarked = false;
    friend bool operator==(const RecentHive&, const RecentHive&) = default;
};

struct Bookmark {
    std::string id;
    std::string hive_id;
    std::int64_t pinned_at = 0;
    friend bool operator==(const Bookmark&, const Bookmark&) = default;
};

struct BookmarkWithMeta {
    std::string id;
    std::string hive_id;
    std::int64_t pinned_at = 0;
    std::string name;
    std::string path;
    std::string color;
    bool is_hive = false;
    std::optional<std::string> layout_json;
    friend bool operator==(const BookmarkWithMeta&, const BookmarkWithMeta&) = default;
};

// ---- Wizard draft, layout presets, recent layouts ----

struct WizardDraft {
    std::string user_id;
    std::int64_t step = 0;
    std::string payload_json;
    std::int64_t updated_at = 0;
    friend bool operator==(const WizardDraft&, const WizardDraft&) = default;
};

struct LayoutPresetCreate {
    std::string name;
    std::string layout_json;
};

struct LayoutPreset {
    std::string id;
    std::string name;
    std::string layout_json;
    std::int64_t created_at = 0;
    friend bool operator==(const LayoutPreset&, const LayoutPreset&) = default;
};

struct RecentLayout {
    std::string id;
    std::string layout_json;
    std::int64_t used_at = 0;
    friend bool operator==(const RecentLayout&, const RecentLayout&) = default;
};

// ---- Graph layout cache ----

// A node position. A coordinate that is not a finite number (the page sends
// null for one) is held as NaN; such a point is skipped when stored.
struct GraphLayoutPoint {
    std::string file_id;
    double x = 0.0;
    double y = 0.0;
};

// The argument form of a point: `x` and `y` must be present but may be null.
struct GraphLayoutPointInput {
    std::string file_id;
    std::optional<double> x;
    std::optional<double> y;

    GraphLayoutPoint to_point() const;
};

// ---- Room presets ----

enum class QueenMode { Standby, Active };

struct CliSlotAllocation {
    std::string cli_id;
    std::int64_t count = 0;
    std::optional<std::string> model_variant;
    friend bool operator==(const CliSlotAllocation&, const CliSlotAllocation&) = default;
};

// A built-in preset as the resource file holds it, and any preset as the
// commands answer it (then with `created_at`, which is never read from the file).
struct RoomPreset {
    std::string id;
    std::string name;
    std::string description;
    json::Value layout_json;
    std::vector<CliSlotAllocation> default_cli_distribution;
    QueenMode queen_mode = QueenMode::Standby;
    bool is_builtin = false;
    std::optional<std::int64_t> created_at;
    friend bool operator==(const RoomPreset&, const RoomPreset&) = default;
};

struct RoomPresetsFile {
    std::uint32_t schema_version = 0;
    std::vector<RoomPreset> presets;
};

// A user preset as stored in `room_presets`.
struct RoomPresetRow {
    std::string id;
    std::string name;
    std::string description;
    std::string layout_json;
    std::string default_cli_distribution;
    std::string queen_mode;
    std::int64_t created_at = 0;
};

}  // namespace quellorn::store
