// The records of the hive commands: what they read from the page and what they
// answer, with their JSON forms (readers declared here, writers beside them).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/describe.hpp"

namespace quellorn::hives {

// One row of `hives`.
struct Hive {
    // Also the prefix of the hive's slot ids, as in "h1:0".
    std::string id;
    std::string name;
    std::string path;
    std::string color;
    // JSON kept as text. A launch checks that it parses but does not look at what is in it.
    std::optional<std::string> layout_json;
    std::optional<std::string> current_room_preset;
    // A launch stores NULL here, as its config has no such member.
    std::optional<std::string> shell_path;
    // A launch gives a new hive the same value for both times; relaunching it leaves both as they
    // were.
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;
    // Empty while the hive is active. Only such hives count when a name is checked for being
    // taken.
    std::optional<std::int64_t> archived_at;
    std::optional<std::string> current_task_id;
    // The defaulted comparison covers all members, so one added later is compared too.
    friend bool operator==(const Hive&, const Hive&) = default;
};

// Unlike a launch, which requires its hive_id, this may come without an id. The timestamps are not
// part of it, so the page cannot set them.
struct CreateHiveInput {
    std::string name;
    std::string path;
    std::string color;
    std::optional<std::string> layout_json;
    std::optional<std::string> current_room_preset;
    std::optional<std::string> shell_path;
    std::optional<std::string> id;
};

// An absent member leaves the stored value as it is; nothing can be cleared.
struct UpdateHiveInput {
    // Names the hive to change and is the one member the reader requires. The layout has no member
    // here, so it cannot be changed through this record.
    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> path;
    std::optional<std::string> color;
    std::optional<std::string> current_room_preset;
    std::optional<std::string> shell_path;
};

// The suggestion is filled only when `available` is false, as in {false, "Apollo (2)"}; a free
// name gives {true, none}.
struct NameAvailability {
    bool available = false;
    std::optional<std::string> suggestion;
    friend bool operator==(const NameAvailability&, const NameAvailability&) = default;
};

// One agent-CLI seat asked for by a launch; its place in the list is its index.
struct HiveLaunchSlot {
    // Must not be blank, or hive_launch refuses the whole launch. It is stored in the cli_name
    // column.
    std::string cli_id;
    std::optional<std::string> model_variant;
    std::optional<std::string> working_dir;
    std::optional<std::string> custom_command;
};

// When hive_id already exists, only the slots change what is stored for the hive: its name, path,
// colour, layout and preset stay as they were. The request's own values must still pass the
// checks.
struct HiveLaunchConfig {
    std::string hive_id;
    std::string name;
    std::string path;
    std::string color;
    // Must parse as JSON. It is required here although the stored column may be empty.
    std::string layout_json;
    std::optional<std::string> current_room_preset;
    // The reader requires this member, so the default matters only for a config built in C++.
    bool init_vrask_memory = false;
    // At least one is needed. The order gives the slot indexes, so swapping two entries swaps
    // their ids.
    std::vector<HiveLaunchSlot> slots;
};

// The ids stand in the order of the request: slot_ids[i] belongs to slots[i].
struct LaunchedSlots {
    std::string hive_id;
    std::vector<std::string> slot_ids;
    friend bool operator==(const LaunchedSlots&, const LaunchedSlots&) = default;
};

// One row of `hive_clis` as hive_list_clis answers it.
struct HiveCliSlot {
    std::string id;
    std::string hive_id;
    // Counts from 0 and equals the number after the last colon of `id`.
    std::int64_t slot_index = 0;
    std::string cli_name;
    std::optional<std::string> model_variant;
    std::optional<std::string> working_dir;
    std::optional<std::string> custom_command;
    friend bool operator==(const HiveCliSlot&, const HiveCliSlot&) = default;
};

// ---- Readers ----

inline auto json_record(json::Tag<CreateHiveInput>) {
    using T = CreateHiveInput;
    // The quoted names are the JSON keys and the pointers say which member each one fills, so a
    // member without an entry here is not read from the page.
    return json::record("CreateHiveInput", json::required("name", &T::name), json::required("path", &T::path),
                        json::required("color", &T::color), json::optional_defaulted("layout_json", &T::layout_json),
                        json::optional_defaulted("current_room_preset", &T::current_room_preset),
                        json::optional_defaulted("shell_path", &T::shell_path),
                        json::optional_defaulted("id", &T::id));
}

inline auto json_record(json::Tag<UpdateHiveInput>) {
    using T = UpdateHiveInput;
    return json::record("UpdateHiveInput", json::required("id", &T::id), json::optional("name", &T::name),
                        json::optional("path", &T::path), json::optional("color", &T::color),
                        json::optional("current_room_preset", &T::current_room_preset),
                        json::optional("shell_path", &T::shell_path));
}

// No index is read: a slot's position in the "slots" array decides it.
inline auto json_record(json::Tag<HiveLaunchSlot>) {
    using T = HiveLaunchSlot;
    return json::record("HiveLaunchSlot", json::required("cli_id", &T::cli_id),
                        json::optional_defaulted("model_variant", &T::model_variant),
                        json::optional_defaulted("working_dir", &T::working_dir),
                        json::optional_defaulted("custom_command", &T::custom_command));
}

inline auto json_record(json::Tag<HiveLaunchConfig>) {
    using T = HiveLaunchConfig;
    return json::record("HiveLaunchConfig", json::required("hive_id", &T::hive_id), json::required("name", &T::name),
                        json::required("path", &T::path), json::required("color", &T::color),
                        json::required("layout_json", &T::layout_json),
                        json::optional_defaulted("current_room_preset", &T::current_room_preset),
                        json::required("init_vrask_memory", &T::init_vrask_memory),
                        json::required("slots", &T::slots));
}

// ---- Writers: members in declaration order, an absent value as null ----

void write_json(std::string& out, const Hive& v);
void write_json(std::string& out, const NameAvailability& v);
void write_json(std::string& out, const LaunchedSlots& v);
void write_json(std::string& out, const HiveCliSlot& v);

}  // namespace quellorn::hives
