// The records the git commands answer with. Members are written in
// declaration order, which the page's schemas check.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/describe.hpp"

namespace quellorn::git {

// Shared by status entries and diff files, so a change to its words reaches both answers.
enum class GitStatusKind { Modified, Added, Deleted, Renamed, Typechange, Untracked, Conflicted };
// The words the page sees. They are tied to the enumerators by name, not by position, and a new
// enumerator needs a pair here.
constexpr auto json_variants(json::Tag<GitStatusKind>) {
    using enum GitStatusKind;
    return json::variants<GitStatusKind>({{"modified", Modified},
                                          {"added", Added},
                                          {"deleted", Deleted},
                                          {"renamed", Renamed},
                                          {"typechange", Typechange},
                                          {"untracked", Untracked},
                                          {"conflicted", Conflicted}});
}

enum class GitDiffLineKind { Ctx, Add, Del };
constexpr auto json_variants(json::Tag<GitDiffLineKind>) {
    using enum GitDiffLineKind;
    return json::variants<GitDiffLineKind>({{"ctx", Ctx}, {"add", Add}, {"del", Del}});
}

// Used both for the author of a commit and for that of a blamed line. Equality compares all three
// members, so the same person at another time is a different signature.
struct GitSignature {
    std::string name;
    std::string email;
    std::int64_t time = 0;  // seconds since the epoch; the zone offset is not carried
    friend bool operator==(const GitSignature&, const GitSignature&) = default;
};

// In git a root commit has no parents and a merge has two or more, so readers must not assume
// exactly one.
struct GitCommit {
    std::string oid;
    std::string short_oid;
    std::string summary;
    GitSignature author;
    std::vector<std::string> parents;
};

struct GitBranch {
    std::string name;
    bool is_head = false;
    std::optional<std::string> upstream;
};

// One path in one of the lists of GitStatus. The Modified default is only a starting value, so
// code filling an entry must set the real kind.
struct GitStatusEntry {
    std::string path;
    GitStatusKind status = GitStatusKind::Modified;
    std::optional<std::string> old_path;  // left out of the JSON when absent
};

struct GitDiffLine {
    GitDiffLineKind kind = GitDiffLineKind::Ctx;
    std::string content;
};

// The four numbers correspond to the ranges of a unified diff header: "@@ -3,5 +3,6 @@" has
// old_start 3, old_lines 5, new_start 3 and new_lines 6.
struct GitDiffHunk {
    std::uint32_t old_start = 0;
    std::uint32_t old_lines = 0;
    std::uint32_t new_start = 0;
    std::uint32_t new_lines = 0;
    std::string header;
    std::vector<GitDiffLine> lines;
};

// Each path is optional on its own, so a reader has to handle either one being absent.
struct GitDiffFile {
    std::optional<std::string> old_path;
    std::optional<std::string> new_path;
    GitStatusKind status = GitStatusKind::Modified;
    bool binary = false;
    std::vector<GitDiffHunk> hunks;
};

// It holds no line number, so the line it describes can only be told from its place in the list
// that carries it.
struct GitBlameLine {
    std::string oid;
    std::string short_oid;
    GitSignature author;
    std::string summary;
};

// Three lists of one entry type. In git a file can be staged and then changed again, so one path
// may belong in more than one of them.
struct GitStatus {
    std::vector<GitStatusEntry> changes;
    std::vector<GitStatusEntry> staged;
    std::vector<GitStatusEntry> untracked;
};

struct GitBranches {
    std::vector<GitBranch> local;
    std::vector<GitBranch> remote;
};

struct GitDiff {
    std::vector<GitDiffFile> files;
};

// "git:clone:progress": libgit2's transfer counters of the same names.
struct CloneProgress {
    std::uint32_t received_objects = 0;
    std::uint32_t total_objects = 0;
    // 64 bits wide, since a transfer above 4 GiB would overflow the 32 bits that suffice for the
    // object counts.
    std::uint64_t received_bytes = 0;
    friend bool operator==(const CloneProgress&, const CloneProgress&) = default;
};

// These overloads stand in the namespace of their records, so an unqualified write_json call finds
// them by argument type.
void write_json(std::string& out, const GitSignature& v);
void write_json(std::string& out, const GitCommit& v);
void write_json(std::string& out, const GitBranch& v);
void write_json(std::string& out, const GitStatusEntry& v);
void write_json(std::string& out, const GitDiffLine& v);
void write_json(std::string& out, const GitDiffHunk& v);
void write_json(std::string& out, const GitDiffFile& v);
void write_json(std::string& out, const GitBlameLine& v);
void write_json(std::string& out, const GitStatus& v);
void write_json(std::string& out, const GitBranches& v);
void write_json(std::string& out, const GitDiff& v);
void write_json(std::string& out, const CloneProgress& v);

}  // namespace quellorn::git
