// Hits as the tests expect them, and the hits and end of a recorded search.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "json/reader.hpp"
#include "search/records.hpp"
#include "search_harness.hpp"

namespace quellorn::testing {

// Builds an expected hit from zero-based character spans whose end is exclusive. The column is
// one-based and comes from the first span, so {{2, 8}} gives column 3. A hit without spans gets
// column 1.
inline search::SearchHit hit(std::string file, std::uint64_t line, std::string text,
                             std::vector<std::pair<std::uint64_t, std::uint64_t>> spans,
                             std::vector<std::string> before = {}, std::vector<std::string> after = {}) {
    search::SearchHit h;
    h.file = std::move(file);
    h.line = line;
    h.text = std::move(text);
    for (auto [s, e] : spans) h.matches.push_back({s, e});
    h.column = h.matches.empty() ? 1 : h.matches.front().start + 1;
    h.context_before = std::move(before);
    h.context_after = std::move(after);
    return h;
}

// Goes through the program's own write_json, so expected and received payloads can be compared as
// plain strings, member order included.
inline std::string to_json(const search::SearchHit& h) {
    std::string out;
    write_json(out, h);
    return out;
}

// The hit payloads of a search, grouped by file (files in name order), each
// file's hits in the order they were sent: ripgrep searches files side by side.
inline std::vector<std::string> hit_payloads(const std::vector<SearchEvent>& events) {
    std::vector<std::pair<std::string, std::string>> by_file;
    for (const auto& e : events) {
        if (!e.name.starts_with("rg:hit:")) continue;
        auto value = json::parse(e.payload);
        // A payload that does not parse is filed under the empty name. It still appears in the
        // result, ahead of the named files, and so shows up in the comparison.
        by_file.emplace_back(value ? value->find("file")->as_string() : "", e.payload);
    }
    // Only the file name is compared. The sort has to be stable, or hits of one file could lose
    // the order they were sent in.
    std::stable_sort(by_file.begin(), by_file.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto& [file, payload] : by_file) out.push_back(std::move(payload));
    return out;
}

inline std::vector<std::string> payloads(std::initializer_list<search::SearchHit> hits) {
    std::vector<std::string> out;
    for (const auto& h : hits) out.push_back(to_json(h));
    return out;
}

// The done payload with its duration left out ("durationMs":…).
inline std::string done_without_duration(const std::vector<SearchEvent>& events) {
    // Only the first done event is used; callers that expect several pass them in one at a time.
    for (const auto& e : events) {
        if (!e.name.starts_with("rg:done:")) continue;
        std::string text = e.payload;
        const auto at = text.find("\"durationMs\":");
        const auto comma = text.find(',', at);
        // The extra 1 takes the comma too: "totalHits":1,"durationMs":12,"truncated":false becomes
        // "totalHits":1,"truncated":false. This needs another member to follow the duration.
        return text.erase(at, comma - at + 1);
    }
    return "no done event";
}

// The member order must match the sent payload with its duration cut out, because the two are
// compared as text. The id is inserted without escaping, so it must need none.
inline std::string done_json(const std::string& id, std::uint64_t hits, bool truncated, bool fallback) {
    return "{\"searchId\":\"" + id + "\",\"totalHits\":" + std::to_string(hits) +
           ",\"truncated\":" + (truncated ? "true" : "false") + ",\"fallbackUsed\":" + (fallback ? "true" : "false") + "}";
}

inline std::size_t count_named(const std::vector<SearchEvent>& events, const std::string& prefix) {
    return static_cast<std::size_t>(
        std::count_if(events.begin(), events.end(), [&](const SearchEvent& e) { return e.name.starts_with(prefix); }));
}

}  // namespace quellorn::testing
