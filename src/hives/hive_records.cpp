/*
 * Turns the answer records into JSON objects, one field call for each member. The key strings are
 * the format the page sees, so they must stay the same even if a C++ member is renamed.
 */
#include "hives/hive_records.hpp"

#include "json/writer.hpp"

namespace quellorn::hives {

void write_json(std::string& out, const Hive& v) {
    json::ObjectWriter(out)
        .field("id", v.id)
        .field("name", v.name)
        .field("path", v.path)
        .field("color", v.color)
        .field("layout_json", v.layout_json)
        .field("current_room_preset", v.current_room_preset)
        .field("shell_path", v.shell_path)
        .field("created_at", v.created_at)
        .field("updated_at", v.updated_at)
        .field("archived_at", v.archived_at)
        .field("current_task_id", v.current_task_id)
        .end();
}

// The suggestion is null when the name is available, so the key is there in both cases.
void write_json(std::string& out, const NameAvailability& v) {
    json::ObjectWriter(out).field("available", v.available).field("suggestion", v.suggestion).end();
}

void write_json(std::string& out, const LaunchedSlots& v) {
    json::ObjectWriter(out).field("hive_id", v.hive_id).field("slot_ids", v.slot_ids).end();
}

// The "cli_name" written here holds what the launch request called "cli_id".
void write_json(std::string& out, const HiveCliSlot& v) {
    json::ObjectWriter(out)
        .field("id", v.id)
        .field("hive_id", v.hive_id)
        .field("slot_index", v.slot_index)
        .field("cli_name", v.cli_name)
        .field("model_variant", v.model_variant)
        .field("working_dir", v.working_dir)
        .field("custom_command", v.custom_command)
        .end();
}

}  // namespace quellorn::hives
