/*
 * Writes the file records as JSON objects and builds the two forms of a folder validation. Each
 * writer opens an object on the caller's string, adds its fields in the order the answer shows
 * them, and closes it with end(). Reordering the calls therefore changes the output.
 */
#include "fs/records.hpp"

#include "json/writer.hpp"

namespace quellorn::fs {

void write_json(std::string& out, const DirEntry& entry) {
    json::ObjectWriter w(out);
    w.field("name", entry.name)
        .field("path", entry.path)
        .field("kind", entry.kind)
        .field("size", entry.size)
        .field("mtime", entry.mtime);
    w.end();
}

void write_json(std::string& out, const SnapshotEntry& entry) {
    json::ObjectWriter w(out);
    w.field("path", entry.path)
        .field("content", entry.content)
        .field("size", entry.size)
        .field("truncated", entry.truncated);
    w.end();
}

void write_json(std::string& out, const DirectorySnapshot& snapshot) {
    json::ObjectWriter w(out);
    w.field("entries", snapshot.entries);
    w.end();
}

void write_json(std::string& out, const FsChangeEvent& event) {
    json::ObjectWriter w(out);
    w.field("handle", event.handle).field("path", event.path).field("kind", event.kind);
    w.end();
}

FolderValidation FolderValidation::success(std::string canonical_path, std::string basename) {
    FolderValidation v;
    v.ok = true;
    v.canonical_path = std::move(canonical_path);
    v.basename = std::move(basename);
    return v;
}

// ok stays false from its default, and the path and name stay empty.
FolderValidation FolderValidation::failure(FolderErrorCode code, std::string message) {
    FolderValidation v;
    v.code = code;
    v.message = std::move(message);
    return v;
}

void write_json(std::string& out, const FolderValidation& validation) {
    json::ObjectWriter w(out);
    // ok decides which members are written, so the default code Empty of a successful validation
    // does not reach the output.
    if (validation.ok) {
        w.field("status", "ok").field("canonical_path", validation.canonical_path).field("basename", validation.basename);
    } else {
        w.field("status", "error").field("code", validation.code).field("message", validation.message);
    }
    w.end();
}

}  // namespace quellorn::fs
