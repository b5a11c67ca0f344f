// Records declared the way their owners declare them, to drive the reading
// engine through real member tables: presence kinds, positional lengths,
// integer widths, nested lists of records, maps and enumerations.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/decode.hpp"
#include "json/describe.hpp"
#include "json/writer.hpp"

namespace quellorn::test {

namespace json = quellorn::json;

// Has both a member table for reading and a write_json below, so one small type serves nested
// lists in both directions.
struct AcceptanceCriterion {
    std::string text;
    bool done = false;
    // CreateTaskInput's defaulted comparison depends on this one, because comparing its
    // acceptance_criteria vectors compares elements of this type.
    friend bool operator==(const AcceptanceCriterion&, const AcceptanceCriterion&) = default;
};
// The library finds this overload by argument-dependent lookup: Tag<AcceptanceCriterion> brings in
// the namespace of its template argument. The function must therefore stay in the record's own
// namespace. Its return type is deduced, so the body has to be visible before the table is used.
inline auto json_record(json::Tag<AcceptanceCriterion>) {
    using T = AcceptanceCriterion;
    return json::record("AcceptanceCriterion", json::required("text", &T::text), json::defaulted("done", &T::done));
}

struct CreateTaskInput {
    // An empty optional keeps "not given" apart from an empty string, which the plain strings
    // below cannot do.
    std::optional<std::string> id, hive_id, parent_task_id;
    std::string title;
    std::string description;
    // A CreateTaskInput built in C++ starts with status and priority empty. The values "backlog"
    // and "medium" come from the member table, so they appear only when the record is read.
    std::string status;
    std::string priority;
    std::vector<std::string> tags;
    std::optional<std::string> assigned_worker_id, required_capability;
    std::vector<std::string> deps;
    std::vector<AcceptanceCriterion> acceptance_criteria;
    std::optional<std::string> room_preset_id;
    friend bool operator==(const CreateTaskInput&, const CreateTaskInput&) = default;
};
inline auto json_record(json::Tag<CreateTaskInput>) {
    using T = CreateTaskInput;
    // Entry order is the order of the positional form, and it follows the declaration order. title
    // is the one required entry and stands fourth, so an array has to fill three places before
    // reaching it. Inserting an entry in the middle would shift the meaning of every later
    // position.
    return json::record("CreateTaskInput",
                        json::optional_defaulted("id", &T::id),
                        json::optional_defaulted("hive_id", &T::hive_id),
                        json::optional_defaulted("parent_task_id", &T::parent_task_id),
                        json::required("title", &T::title),
                        json::defaulted("description", &T::description),
                        json::defaulted("status", &T::status, "backlog"),
                        json::defaulted("priority", &T::priority, "medium"),
                        json::defaulted("tags", &T::tags),
                        json::optional_defaulted("assigned_worker_id", &T::assigned_worker_id),
                        json::optional_defaulted("required_capability", &T::required_capability),
                        json::defaulted("deps", &T::deps),
                        json::defaulted("acceptance_criteria", &T::acceptance_criteria),
                        json::optional_defaulted("room_preset_id", &T::room_preset_id));
}

// Apart from id, each member is an optional, so a change that names one member can be told from
// one that also clears the others. There is no operator== here, unlike in CreateTaskInput, so a
// check has to compare members.
struct UpdateTaskInput {
    std::string id;
    std::optional<std::string> title, description, status, priority;
    // With an optional list, a missing "tags" stays empty while "tags":[] gives a present list of
    // length zero. In CreateTaskInput both end as the same empty vector.
    std::optional<std::vector<std::string>> tags;
    std::optional<std::string> assigned_worker_id, required_capability;
    std::optional<std::vector<std::string>> deps;
    std::optional<std::vector<AcceptanceCriterion>> acceptance_criteria;
    std::optional<std::string> room_preset_id;
};
inline auto json_record(json::Tag<UpdateTaskInput>) {
    using T = UpdateTaskInput;
    // title and room_preset_id have the same C++ type but different presence kinds, json::optional
    // and json::optional_defaulted. The difference shows only in this table, so keep the kind when
    // moving or copying an entry.
    return json::record("UpdateTaskInput",
                        json::required("id", &T::id),
                        json::optional("title", &T::title),
                        json::optional("description", &T::description),
                        json::optional("status", &T::status),
                        json::optional("priority", &T::priority),
                        json::optional("tags", &T::tags),
                        json::optional("assigned_worker_id", &T::assigned_worker_id),
                        json::optional("required_capability", &T::required_capability),
                        json::optional("deps", &T::deps),
                        json::optional("acceptance_criteria", &T::acceptance_criteria),
                        json::optional_defaulted("room_preset_id", &T::room_preset_id));
}

struct SpawnOpts {
    std::string hive_id, cmd;
    std::vector<std::string> args;
    std::string cwd;
    // A std::map holds one value per name and iterates in name order, so {"B":"2","A":"1"} is
    // walked as A, B whatever the order of the input.
    std::map<std::string, std::string> env;
    // The member type bounds the number: 65535 is the largest value that fits, and 65536 or -1 has
    // no representation here.
    std::uint16_t cols = 0, rows = 0;
    friend bool operator==(const SpawnOpts&, const SpawnOpts&) = default;
};
inline auto json_record(json::Tag<SpawnOpts>) {
    using T = SpawnOpts;
    // Entries that may be missing stand between required ones: args before cwd, env before cols.
    // In the positional form rows is the seventh place, so the earlier places cannot simply be
    // dropped.
    return json::record("SpawnOpts",
                        json::required("hive_id", &T::hive_id),
                        json::required("cmd", &T::cmd),
                        json::defaulted("args", &T::args),
                        json::required("cwd", &T::cwd),
                        json::defaulted("env", &T::env),
                        json::required("cols", &T::cols),
                        json::required("rows", &T::rows));
}

struct RgOpts {
    std::string search_id, pattern, root;
    bool case_insensitive = false, regex = false, whole_word = false;
    std::vector<std::string> glob, exclude_glob;
    // Being optional, an absent limit stays distinct from a limit of 0.
    std::optional<std::uint32_t> max_results;
    bool search_hidden = false, follow_symlinks = false;
    std::uint32_t context_before = 0, context_after = 0;
};
inline auto json_record(json::Tag<RgOpts>) {
    using T = RgOpts;
    // The JSON names are camelCase and the members snake_case, with no conversion between them:
    // search_id is read from "searchId" because this string says so. Renaming a member leaves the
    // JSON unchanged, and changing a string changes what callers must send.
    return json::record("RgOpts",
                        json::required("searchId", &T::search_id),
                        json::required("pattern", &T::pattern),
                        json::required("root", &T::root),
                        json::defaulted("caseInsensitive", &T::case_insensitive),
                        json::defaulted("regex", &T::regex),
                        json::defaulted("wholeWord", &T::whole_word),
                        json::defaulted("glob", &T::glob),
                        json::defaulted("excludeGlob", &T::exclude_glob),
                        json::optional("maxResults", &T::max_results),
                        json::defaulted("searchHidden", &T::search_hidden),
                        json::defaulted("followSymlinks", &T::follow_symlinks),
                        json::defaulted("contextBefore", &T::context_before),
                        json::defaulted("contextAfter", &T::context_after));
}

struct LogOpts {
    std::optional<json::Usize> limit;
    std::optional<std::string> branch, file;
};
inline auto json_record(json::Tag<LogOpts>) {
    using T = LogOpts;
    // No entry is required, so this record covers the case where an empty object is already
    // complete.
    return json::record("LogOpts",
                        json::optional_defaulted("limit", &T::limit),
                        json::optional_defaulted("branch", &T::branch),
                        json::optional_defaulted("file", &T::file));
}

enum class DiffSide { Head, Index, Workdir };
// Enumerators travel by these names, not by number: DiffSide::Index is written as "index". A new
// enumerator needs a line here too, or it has no name to be read or written by.
constexpr auto json_variants(json::Tag<DiffSide>) {
    return json::variants<DiffSide>(
        {{"head", DiffSide::Head}, {"index", DiffSide::Index}, {"workdir", DiffSide::Workdir}});
}

struct DiffOpts {
    std::optional<std::string> file;
    DiffSide from = DiffSide::Head;
    // Workdir is not the zero enumerator, so the initializer and a value-initialized DiffSide,
    // which is Head, can be told apart when "to" is missing. For from the two coincide.
    DiffSide to = DiffSide::Workdir;
    std::optional<std::string> commit_a, commit_b;
    friend bool operator==(const DiffOpts&, const DiffOpts&) = default;
};
inline auto json_record(json::Tag<DiffOpts>) {
    using T = DiffOpts;
    return json::record("DiffOpts",
                        json::optional_defaulted("file", &T::file),
                        json::defaulted("from", &T::from),
                        json::defaulted("to", &T::to),
                        json::optional_defaulted("commit_a", &T::commit_a),
                        json::optional_defaulted("commit_b", &T::commit_b));
}

struct TabSlot {
    std::string file_path;
    std::int64_t tab_order = 0;
    bool is_active = false;
};
inline auto json_record(json::Tag<TabSlot>) {
    using T = TabSlot;
    // All three entries are required although two members have initializers. Those initializers
    // give objects built in C++ a defined value and do not make the JSON members optional.
    return json::record("TabSlot",
                        json::required("file_path", &T::file_path),
                        json::required("tab_order", &T::tab_order),
                        json::required("is_active", &T::is_active));
}

struct ReplacePaneTabsInput {
    std::string pane_id;
    std::vector<TabSlot> tabs;
};
inline auto json_record(json::Tag<ReplacePaneTabsInput>) {
    using T = ReplacePaneTabsInput;
    // The list itself is required, so a pane without tabs has to say "tabs":[] rather than leave
    // the member out.
    return json::record(
        "ReplacePaneTabsInput", json::required("pane_id", &T::pane_id), json::required("tabs", &T::tabs));
}

struct GraphLayoutPoint {
    std::string file_id;
    double x = 0, y = 0;
};
inline auto json_record(json::Tag<GraphLayoutPoint>) {
    using T = GraphLayoutPoint;
    return json::record("GraphLayoutPoint",
                        json::required("file_id", &T::file_id),
                        json::required("x", &T::x),
                        json::required("y", &T::y));
}

// A record with one member, for the singular positional expectation.
struct BeginData {
    std::string path;
};
inline auto json_record(json::Tag<BeginData>) {
    return json::record("BeginData", json::required("path", &BeginData::path));
}

struct Keybinding {
    std::string id, command, chord;
    std::optional<std::string> when;
    friend bool operator==(const Keybinding&, const Keybinding&) = default;
};
inline auto json_record(json::Tag<Keybinding>) {
    using T = Keybinding;
    // The first three entries are required and the optional one is last, so a positional binding
    // has its three fixed texts first and the context in fourth place.
    return json::record("Keybinding",
                        json::required("id", &T::id),
                        json::required("command", &T::command),
                        json::required("chord", &T::chord),
                        json::optional("when", &T::when));
}
// `when` is left out, never null, when the binding has no context.
inline void write_json(std::string& out, const Keybinding& b, json::Layout layout = {}) {
    // The layout is handed on so that a binding inside an indented list indents its members one
    // level deeper than its own brace. Without it the list would be pretty and its elements
    // compact.
    json::ObjectWriter w(out, layout);
    // Members come out in call order, so this chain fixes the layout of the file. field_if drops
    // the whole member for an empty optional, where field would write null.
    w.field("id", b.id).field("command", b.command).field("chord", b.chord).field_if("when", b.when);
    w.end();
}

// Takes no layout, so a criterion is written compactly. The writer appends to out, which lets the
// object land inside a larger text already begun there.
inline void write_json(std::string& out, const AcceptanceCriterion& c) {
    json::ObjectWriter w(out);
    w.field("text", c.text).field("done", c.done);
    w.end();
}

}  // namespace quellorn::test
