/*
 * Turns the store's result records into JSON text. Each `write_json` overload appends one object
 * to the caller's string through a temporary ObjectWriter, whose chained calls fix both the member
 * names and their order, and `end()` finishes the chain. The names are literals, so renaming a C++
 * field leaves the output unchanged, while editing a literal changes what readers of the JSON see.
 * The overloads share no state. Graph points also pass through here on their way from the input
 * form to the stored form, with NaN standing for a coordinate that was not given.
 */
#include "db/store/records_json.hpp"

#include <cmath>

namespace quellorn::store {

// An empty coordinate becomes NaN because GraphLayoutPoint holds plain numbers. The point's writer
// then puts null for it, so an input of x = 1.5 with no y goes out as x 1.5 and y null.
GraphLayoutPoint GraphLayoutPointInput::to_point() const {
    return {file_id, x.value_or(std::nan("")), y.value_or(std::nan(""))};
}

void write_json(std::string& out, const EditorState& v) {
    json::ObjectWriter(out)
        .field("hive_id", v.hive_id)
        .field("file_path", v.file_path)
        .field("cursor_head", v.cursor_head)
        .field("cursor_anchor", v.cursor_anchor)
        .field("scroll_top", v.scroll_top)
        .field("updated_at", v.updated_at)
        .end();
}

void write_json(std::string& out, const EditorTab& v) {
    json::ObjectWriter(out)
        .field("pane_id", v.pane_id)
        .field("file_path", v.file_path)
        .field("tab_order", v.tab_order)
        .field("is_active", v.is_active)
        .end();
}

void write_json(std::string& out, const FileTreeState& v) {
    json::ObjectWriter(out).field("hive_id", v.hive_id).field("path", v.path).field("expanded", v.expanded).end();
}

void write_json(std::string& out, const SearchState& v) {
    json::ObjectWriter(out)
        .field("hive_id", v.hive_id)
        .field("query", v.query)
        .field("replace", v.replace)
        .field("opts_json", v.opts_json)
        .field("expanded_json", v.expanded_json)
        .end();
}

void write_json(std::string& out, const SourceControlPrefs& v) {
    json::ObjectWriter(out)
        .field("hive_id", v.hive_id)
        .field("signoff", v.signoff)
        .field("last_message", v.last_message)
        .end();
}

void write_json(std::string& out, const DiffPrefs& v) {
    json::ObjectWriter(out).field("hive_id", v.hive_id).field("layout", v.layout).end();
}

void write_json(std::string& out, const RecentFile& v) {
    json::ObjectWriter(out).field("file_path", v.file_path).field("opened_at", v.opened_at).end();
}

void write_json(std::string& out, const RecentHive& v) {
    json::ObjectWriter(out)
        .field("hive_id", v.hive_id)
        .field("path", v.path)
        .field("name", v.name)
        .field("color", v.color)
        .field("layout_json", v.layout_json)
        .field("cli_distribution_json", v.cli_distribution_json)
        .field("last_opened_at", v.last_opened_at)
        .field("bookmarked", v.bookmarked)
        .end();
}

void write_json(std::string& out, const Bookmark& v) {
    json::ObjectWriter(out).field("id", v.id).field("hive_id", v.hive_id).field("pinned_at", v.pinned_at).end();
}

// Repeats Bookmark's three members in the same order and puts the extra ones beside them, not in a
// nested object. A member added to Bookmark has to be added here by hand as well.
void write_json(std::string& out, const BookmarkWithMeta& v) {
    json::ObjectWriter(out)
        .field("id", v.id)
        .field("hive_id", v.hive_id)
        .field("pinned_at", v.pinned_at)
        .field("name", v.name)
        .field("path", v.path)
        .field("color", v.color)
        .field("is_hive", v.is_hive)
        .field("layout_json", v.layout_json)
        .end();
}

void write_json(std::string& out, const WizardDraft& v) {
    json::ObjectWriter(out)
        .field("user_id", v.user_id)
        .field("step", v.step)
        .field("payload_json", v.payload_json)
        .field("updated_at", v.updated_at)
        .end();
}

void write_json(std::string& out, const LayoutPreset& v) {
    json::ObjectWriter(out)
        .field("id", v.id)
        .field("name", v.name)
        .field("layout_json", v.layout_json)
        .field("created_at", v.created_at)
        .end();
}

void write_json(std::string& out, const RecentLayout& v) {
    json::ObjectWriter(out).field("id", v.id).field("layout_json", v.layout_json).field("used_at", v.used_at).end();
}

void write_json(std::string& out, const GraphLayoutPoint& v) {
    // A coordinate that is not finite comes out as null (the float writer's rule).
    json::ObjectWriter(out).field("file_id", v.file_id).field("x", v.x).field("y", v.y).end();
}

// `distribution_text` stores this form in the database and `room_preset_from_row` reads it back,
// so the three names must stay equal to those in the CliSlotAllocation reader. `field_if` leaves
// `model_variant` out when there is none, which that reader accepts: two slots of "a" without a
// variant give {"cli_id":"a","count":2}.
void write_json(std::string& out, const CliSlotAllocation& v) {
    json::ObjectWriter(out)
        .field("cli_id", v.cli_id)
        .field("count", v.count)
        .field_if("model_variant", v.model_variant)
        .end();
}

// `created_at` goes through `field`, not `field_if`, so the member is written for built-ins too,
// although theirs is empty. The entries of `default_cli_distribution` take the CliSlotAllocation
// form above.
void write_json(std::string& out, const RoomPreset& v) {
    json::ObjectWriter(out)
        .field("id", v.id)
        .field("name", v.name)
        .field("description", v.description)
        .field("layout_json", v.layout_json)
        .field("default_cli_distribution", v.default_cli_distribution)
        .field("queen_mode", v.queen_mode)
        .field("is_builtin", v.is_builtin)
        .field("created_at", v.created_at)
        .end();
}

}  // namespace quellorn::store
