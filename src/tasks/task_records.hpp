// The records of the task board: the task, its checklist items and
// attachments, and the inputs that create, change and move tasks and upload
// files, with their JSON forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/describe.hpp"

namespace quellorn::tasks {

struct AcceptanceCriterion {
    std::string text;
    bool done = false;
    friend bool operator==(const AcceptanceCriterion&, const AcceptanceCriterion&) = default;
};

// One row of `tasks`; the three lists are kept there as compact JSON texts.
struct Task {
    std::string id;
    std::optional<std::string> hive_id;
    std::optional<std::string> parent_task_id;
    std::string title;
    std::string description;
    std::string status;
    std::string priority;
    double position = 0.0;
    std::vector<std::string> tags;
    std::optional<std::string> assigned_worker_id;
    std::optional<std::string> required_capability;
    std::vector<std::string> deps;
    std::vector<AcceptanceCriterion> acceptance_criteria;
    std::int64_t created_at = 0;
    std::optional<std::int64_t> started_at;
    std::optional<std::int64_t> completed_at;
    std::optional<std::string> room_preset_id;
    friend bool operator==(const Task&, const Task&) = default;
};

// The readers check JSON types only; values are checked by the commands.
struct CreateTaskInput {
    std::optional<std::string> id;
    std::optional<std::string> hive_id;
    std::optional<std::string> parent_task_id;
    std::string title;
    std::string description;
    std::string status = "backlog";
    std::string priority = "medium";
    std::vector<std::string> tags;
    std::optional<std::string> assigned_worker_id;
    std::optional<std::string> required_capability;
    std::vector<std::string> deps;
    std::vector<AcceptanceCriterion> acceptance_criteria;
    std::optional<std::string> room_preset_id;
};

// None (absent or null) leaves a member as stored.
struct UpdateTaskInput {
    std::string id;
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> status;
    std::optional<std::string> priority;
    std::optional<std::vector<std::string>> tags;
    std::optional<std::string> assigned_worker_id;
    std::optional<std::string> required_capability;
    std::optional<std::vector<std::string>> deps;
    std::optional<std::vector<AcceptanceCriterion>> acceptance_criteria;
    std::optional<std::string> room_preset_id;
};

struct ReorderTaskInput {
    std::string task_id;
    std::string new_status;
    double new_position = 0.0;
};

struct UploadTaskAttachmentInput {
    std::string task_id;
    std::string filename;
    std::string mime_type;
    std::string data_base64;
};

struct TaskAttachment {
    std::string id;
    std::string task_id;
    std::string filename;
    std::string mime_type;
    std::int64_t size_bytes = 0;
    std::optional<std::string> local_path;
    std::optional<std::string> minio_key;
    std::int64_t uploaded_at = 0;
    friend bool operator==(const TaskAttachment&, const TaskAttachment&) = default;
};

// ---- Readers ----

inline auto json_record(json::Tag<AcceptanceCriterion>) {
    using T = AcceptanceCriterion;
    return json::record("AcceptanceCriterion", json::required("text", &T::text), json::defaulted("done", &T::done));
}

inline auto json_record(json::Tag<CreateTaskInput>) {
    using T = CreateTaskInput;
    return json::record(
        "CreateTaskInput", json::optional_defaulted("id", &T::id), json::optional_defaulted("hive_id", &T::hive_id),
        json::optional_defaulted("parent_task_id", &T::parent_task_id), json::required("title", &T::title),
        json::defaulted("description", &T::description), json::defaulted("status", &T::status),
        json::defaulted("priority", &T::priority), json::defaulted("tags", &T::tags),
        json::optional_defaulted("assigned_worker_id", &T::assigned_worker_id),
        json::optional_defaulted("required_capability", &T::required_capability), json::defaulted("deps", &T::deps),
        json::defaulted("acceptance_criteria", &T::acceptance_criteria),
        json::optional_defaulted("room_preset_id", &T::room_preset_id));
}

inline auto json_record(json::Tag<UpdateTaskInput>) {
    using T = UpdateTaskInput;
    return json::record("UpdateTaskInput", json::required("id", &T::id), json::optional("title", &T::title),
                        json::optional("description", &T::description), json::optional("status", &T::status),
                        json::optional("priority", &T::priority), json::optional("tags", &T::tags),
                        json::optional("assigned_worker_id", &T::assigned_worker_id),
                        json::optional("required_capability", &T::required_capability),
                        json::optional("deps", &T::deps), json::optional("acceptance_criteria", &T::acceptance_criteria),
                        json::optional_defaulted("room_preset_id", &T::room_preset_id));
}

inline auto json_record(json::Tag<ReorderTaskInput>) {
    using T = ReorderTaskInput;
    return json::record("ReorderTaskInput", json::required("task_id", &T::task_id),
                        json::required("new_status", &T::new_status),
                        json::required("new_position", &T::new_position));
}

inline auto json_record(json::Tag<UploadTaskAttachmentInput>) {
    using T = UploadTaskAttachmentInput;
    return json::record("UploadTaskAttachmentInput", json::required("task_id", &T::task_id),
                        json::required("filename", &T::filename), json::required("mime_type", &T::mime_type),
                        json::required("data_base64", &T::data_base64));
}

// ---- Writers: members in declaration order, an absent value as null ----

void write_json(std::string& out, const AcceptanceCriterion& v);
void write_json(std::string& out, const Task& v);
void write_json(std::string& out, const TaskAttachment& v);

// ---- The stored forms of the three lists ----

// Compact JSON arrays, as kept in tags_json, deps_json and acceptance_criteria_json.
std::string stored_text_list(const std::vector<std::string>& items);
std::string stored_criteria(const std::vector<AcceptanceCriterion>& items);

// Read leniently: anything but a well-formed array (whitespace around it
// allowed) reads as the empty list, so one damaged column never hides a task.
std::vector<std::string> read_stored_text_list(std::string_view text);
std::vector<AcceptanceCriterion> read_stored_criteria(std::string_view text);

}  // namespace quellorn::tasks
