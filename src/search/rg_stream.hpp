// Turning ripgrep's JSON lines into hits with their context lines. A hit waits
// (pending) until its after-context is complete, the next match of its file
// arrives, its file ends, or the output ends; a context line can serve twice, as
// after-context of one hit and before-context of the next, as ripgrep prints it
// once between two nearby matches.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "runtime/app_handle.hpp"
#include "search/diagnostics.hpp"
#include "search/options.hpp"
#include "search/records.hpp"

namespace quellorn::search {

struct PendingHit {
    SearchHit hit;
    std::uint32_t wanted_after = 0;  // after-context lines still wanted
};

// The state of one search's line handler, owned by its reader.
struct RgStreamState {
    RgOpts opts;
    std::string root;  // the resolved root, as ripgrep was given it
    WarningSink warn;
    // Per file (keyed by the path as ripgrep prints it): the context lines seen
    // since its last match, at most contextBefore of them, oldest first ...
    std::unordered_map<std::string, std::deque<std::string>> before_context;
    // ... and its hit still collecting after-context.
    std::unordered_map<std::string, PendingHit> pending;
    std::uint64_t emitted = 0;
};

// Handles one output line (with or without its line ending).
void handle_rg_json_line(RgStreamState& state, std::string_view line, runtime::AppHandle& app);

// Sends every pending hit, as long as the hit cap allows.
void flush_pending_hit(RgStreamState& state, runtime::AppHandle& app);

// `path` relative to `root` when `root` is a leading part of it (compared name by
// name), else the whole path. On this system "/" is the only separator, so a
// backslash is an ordinary character of a file's name and stays as it is.
std::string relative_slash_path(std::string_view root, std::string_view path);

// The hit of a matched line: its text cut to MAX_HIT_TEXT_CHARS characters and
// each submatch (byte offsets into `line`) turned into characters; a submatch
// that does not start and end on a character of the cut text is dropped.
SearchHit hit_from_match(std::string file, std::uint64_t line_number, std::string_view line,
                         const std::vector<std::pair<std::uint64_t, std::uint64_t>>& byte_spans);

}  // namespace quellorn::search
