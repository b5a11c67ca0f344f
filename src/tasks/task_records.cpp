/*
 * Turns the task board's records into JSON for output and converts a task's lists to and from the
 * texts kept in the database. The record writers append to the caller's string, while the stored_
 * functions return a fresh one. Reading a stored list never reports an error: a text that does not
 * parse gives an empty list.
 */
#include "tasks/task_records.hpp"

#include "json/decode.hpp"
#include "json/writer.hpp"

namespace quellorn::tasks {

void write_json(std::string& out, const AcceptanceCriterion& v) {
    json::ObjectWriter(out).field("text", v.text).field("done", v.done).end();
}

// The lists are written as fields of the record itself, not as the stored texts made by the
// functions below.
void write_json(std::string& out, const Task& v) {
    json::ObjectWriter(out)
        .field("id", v.id)
        .field("hive_id", v.hive_id)
        .field("parent_task_id", v.parent_task_id)
        .field("title", v.title)
        .field("description", v.description)
        .field("status", v.status)
        .field("priority", v.priority)
        .field("position", v.position)
        .field("tags", v.tags)
        .field("assigned_worker_id", v.assigned_worker_id)
        .field("required_capability", v.required_capability)
        .field("deps", v.deps)
        .field("acceptance_criteria", v.acceptance_criteria)
        .field("created_at", v.created_at)
        .field("started_at", v.started_at)
        .field("completed_at", v.completed_at)
        .field("room_preset_id", v.room_preset_id)
        .end();
}

// local_path and minio_key are the two members here that may be absent.
void write_json(std::string& out, const TaskAttachment& v) {
    json::ObjectWriter(out)
        .field("id", v.id)
        .field("task_id", v.task_id)
        .field("filename", v.filename)
        .field("mime_type", v.mime_type)
        .field("size_bytes", v.size_bytes)
        .field("local_path", v.local_path)
        .field("minio_key", v.minio_key)
        .field("uploaded_at", v.uploaded_at)
        .end();
}

std::string stored_text_list(const std::vector<std::string>& items) {
    std::string out;
    // Plain strings get an explicit item writer that escapes them; the criteria list below needs
    // none.
    json::write_list(out, items, [](std::string& o, const std::string& item) { json::escape_text(o, item); });
    return out;
}

std::string stored_criteria(const std::vector<AcceptanceCriterion>& items) {
    std::string out;
    json::write_list(out, items);
    return out;
}

std::vector<std::string> read_stored_text_list(std::string_view text) {
    auto list = json::read_text<std::vector<std::string>>(text);
    // The result is all or nothing: either the whole parsed list or an empty one, so a caller
    // cannot tell damaged text from a stored "[]".
    return list ? std::move(*list) : std::vector<std::string>{};
}

std::vector<AcceptanceCriterion> read_stored_criteria(std::string_view text) {
    // Items are described by the json_record for AcceptanceCriterion, so a change there also
    // affects how rows already stored are read.
    auto list = json::read_text<std::vector<AcceptanceCriterion>>(text);
    return list ? std::move(*list) : std::vector<AcceptanceCriterion>{};
}

}  // namespace quellorn::tasks
