/*
 * Turns the records of the git commands into JSON. Every overload follows one pattern: it opens an
 * ObjectWriter on the caller's string, writes the members in the order the struct declares them,
 * and finishes with end(). A member added to a struct has to be added here at the same place, or
 * it is missing from the answer or breaks the order the page checks.
 */
#include "git/records.hpp"

#include "json/writer.hpp"

namespace quellorn::git {

void write_json(std::string& out, const GitSignature& v) {
    json::ObjectWriter w(out);
    w.field("name", v.name).field("email", v.email).field("time", v.time);
    w.end();
}

void write_json(std::string& out, const GitCommit& v) {
    json::ObjectWriter w(out);
    w.field("oid", v.oid)
        .field("short_oid", v.short_oid)
        .field("summary", v.summary)
        .field("author", v.author)
        .field("parents", v.parents);
    w.end();
}

void write_json(std::string& out, const GitBranch& v) {
    json::ObjectWriter w(out);
    // The upstream goes through field, not field_if, so the member is not skipped here when a
    // branch has none.
    w.field("name", v.name).field("is_head", v.is_head).field("upstream", v.upstream);
    w.end();
}

void write_json(std::string& out, const GitStatusEntry& v) {
    json::ObjectWriter w(out);
    // field_if makes old_path the one conditional member among these writers.
    w.field("path", v.path).field("status", v.status).field_if("old_path", v.old_path);
    w.end();
}

void write_json(std::string& out, const GitDiffLine& v) {
    json::ObjectWriter w(out);
    w.field("kind", v.kind).field("content", v.content);
    w.end();
}

void write_json(std::string& out, const GitDiffHunk& v) {
    json::ObjectWriter w(out);
    w.field("old_start", v.old_start)
        .field("old_lines", v.old_lines)
        .field("new_start", v.new_start)
        .field("new_lines", v.new_lines)
        .field("header", v.header)
        .field("lines", v.lines);
    w.end();
}

void write_json(std::string& out, const GitDiffFile& v) {
    json::ObjectWriter w(out);
    // Both paths use field even though they are optional, unlike old_path in a status entry, so
    // the two records differ in how they treat an absent path.
    w.field("old_path", v.old_path)
        .field("new_path", v.new_path)
        .field("status", v.status)
        .field("binary", v.binary)
        .field("hunks", v.hunks);
    w.end();
}

void write_json(std::string& out, const GitBlameLine& v) {
    json::ObjectWriter w(out);
    w.field("oid", v.oid).field("short_oid", v.short_oid).field("author", v.author).field("summary", v.summary);
    w.end();
}

void write_json(std::string& out, const GitStatus& v) {
    json::ObjectWriter w(out);
    w.field("changes", v.changes).field("staged", v.staged).field("untracked", v.untracked);
    w.end();
}

void write_json(std::string& out, const GitBranches& v) {
    json::ObjectWriter w(out);
    w.field("local", v.local).field("remote", v.remote);
    w.end();
}

void write_json(std::string& out, const GitDiff& v) {
    json::ObjectWriter w(out);
    // The list is wrapped in an object rather than written as a bare array.
    w.field("files", v.files);
    w.end();
}

void write_json(std::string& out, const CloneProgress& v) {
    json::ObjectWriter w(out);
    w.field("received_objects", v.received_objects)
        .field("total_objects", v.total_objects)
        .field("received_bytes", v.received_bytes);
    w.end();
}

}  // namespace quellorn::git
