/*
 * Turns ripgrep's JSON lines into search hits and sends each one once its context is settled.
 * handle_rg_json_line parses a line and passes match and context events to their handlers, which
 * share two maps keyed by the path as ripgrep prints it: the recent context lines and the hit
 * still waiting. Lines must be fed in ripgrep's order, because context is assigned purely by
 * arrival. After the last line flush_pending_hit has to run, or a hit still waiting is not sent.
 */
#include "search/rg_stream.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "search/rg_event.hpp"
#include "search/search_events.hpp"

namespace quellorn::search {
namespace {

void emit_hit(RgStreamState& state, runtime::AppHandle& app, const SearchHit& hit) {
    // Counted whatever becomes of the delivery; on_match and flush_pending_hit compare this number
    // with the cap.
    ++state.emitted;
    emit_rg_hit(app, state.opts.id(), hit);
}

// Sends the file's pending hit, if it has one.
void emit_pending(RgStreamState& state, runtime::AppHandle& app, const std::string& file) {
    auto it = state.pending.find(file);
    if (it == state.pending.end()) return;
    // Moved out before the erase, which destroys the map's entry.
    PendingHit done = std::move(it->second);
    state.pending.erase(it);
    emit_hit(state, app, done.hit);
}

// The line ending goes first, so it does not count towards the character limit.
std::string context_text(std::string_view lines) {
    return std::string(cut_to_chars(without_line_ending(lines), MAX_HIT_TEXT_CHARS));
}

// The character index of byte `offset`, when a kept character begins there (or
// it is the end of the kept text).
std::optional<std::uint64_t> char_at(const std::vector<std::size_t>& starts, std::uint64_t offset) {
    // The binary search needs ascending starts. With starts {0, 1, 3, 4}, offset 3 gives index 2,
    // while offset 2 lands on 3 and gives nothing, because it falls inside a character.
    auto it = std::lower_bound(starts.begin(), starts.end(), offset);
    if (it == starts.end() || *it != offset) return std::nullopt;
    return static_cast<std::uint64_t>(it - starts.begin());
}

void on_match(RgStreamState& state, runtime::AppHandle& app, const MatchData& data) {
    if (!data.path.is_text || !data.lines.is_text) return;
    const std::string& file = data.path.value;
    // The file's earlier hit goes out first, even short of after-context: the assignment at the
    // end would overwrite it, and the cap test needs the new count.
    emit_pending(state, app, file);
    if (state.emitted >= MAX_SEARCH_HITS) return;

    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;
    spans.reserve(data.submatches.size());
    for (const auto& sub : data.submatches) spans.emplace_back(sub.start.value, sub.end.value);
    SearchHit hit = hit_from_match(relative_slash_path(state.root, file), data.line_number, data.lines.value, spans);
    // Holds only context lines since the file's last match. They are cleared once copied, so the
    // next hit does not get them again.
    auto& before = state.before_context[file];
    hit.context_before.assign(before.begin(), before.end());
    before.clear();
    // Even with no after-context wanted the hit waits here; the file's next match, context or end
    // event sends it.
    state.pending[file] = PendingHit{std::move(hit), state.opts.context_after};
}

void on_context(RgStreamState& state, runtime::AppHandle& app, const ContextData& data) {
    if (!data.path.is_text || !data.lines.is_text) return;
    const std::string& file = data.path.value;
    std::string text = context_text(data.lines.value);
    if (auto it = state.pending.find(file); it != state.pending.end()) {
        PendingHit& pending = it->second;
        if (pending.wanted_after > 0) {
            // Copied, not moved, because the same line may also be before-context of the next
            // match below.
            pending.hit.context_after.push_back(text);
            --pending.wanted_after;
            // With two lines wanted, the count goes 2, 1, 0 and the second line sends the hit. The
            // call erases the map entry, so `pending` must not be used after it.
            if (pending.wanted_after == 0) emit_pending(state, app, file);
        } else {
            // Reached only when no after-context was asked for, so this line belongs to a later
            // match.
            emit_pending(state, app, file);
        }
    }
    const std::uint32_t keep = state.opts.context_before;
    if (keep == 0) return;
    auto& before = state.before_context[file];
    // A sliding window: with keep at 2, the lines a, b, c leave b, c.
    before.push_back(std::move(text));
    while (before.size() > keep) before.pop_front();
}

}  // namespace

std::string relative_slash_path(std::string_view root, std::string_view path) {
    while (root.size() > 1 && root.ends_with('/')) root.remove_suffix(1);
    // The root "/" keeps its slash, so the general case below would see "a" instead of "/a" as the
    // rest and return the whole path.
    if (root == "/") {
        if (path.starts_with('/')) path.remove_prefix(1);
        while (path.starts_with('/')) path.remove_prefix(1);
        return std::string(path);
    }
    if (!path.starts_with(root)) return std::string(path);
    // For root "/a/b", the path "/a/b/c.txt" leaves "/c.txt" and ends as "c.txt"; the root itself
    // gives an empty string.
    std::string_view rest = path.substr(root.size());
    if (!rest.empty() && rest.front() != '/') return std::string(path);  // "/a/bc" is not below "/a/b"
    while (rest.starts_with('/')) rest.remove_prefix(1);
    return std::string(rest);
}

SearchHit hit_from_match(std::string file, std::uint64_t line_number, std::string_view line,
                         const std::vector<std::pair<std::uint64_t, std::uint64_t>>& byte_spans) {
    SearchHit hit;
    hit.file = std::move(file);
    hit.line = line_number;
    CutText cut = truncate_chars(without_line_ending(line), MAX_HIT_TEXT_CHARS);
    for (const auto& [start, end] : byte_spans) {
        auto first = char_at(cut.char_starts, start);
        auto last = char_at(cut.char_starts, end);
        if (first && last) hit.matches.push_back(MatchSpan{*first, *last});
    }
    // Columns count from 1: a first kept match at character 4 gives column 5. Dropped submatches
    // play no part, and with none kept the column is 1.
    hit.column = hit.matches.empty() ? 1 : hit.matches.front().start + 1;
    hit.text = std::move(cut.text);
    return hit;
}

void handle_rg_json_line(RgStreamState& state, std::string_view line, runtime::AppHandle& app) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.empty()) return;
    auto event = rg_event_from_str(line);
    // A line that does not parse is reported, if there is a sink, and skipped; the state stays
    // untouched and the search goes on.
    if (!event) {
        if (state.warn) state.warn("rg json parse failed", {{"error", event.error().to_string()}, {"line", line}});
        return;
    }
    std::visit(
        [&](const auto& data) {
            using T = std::decay_t<decltype(data)>;
            if constexpr (std::is_same_v<T, BeginData>) {
                if (data.path.is_text) state.before_context[data.path.value].clear();
            } else if constexpr (std::is_same_v<T, MatchData>) {
                on_match(state, app, data);
            } else if constexpr (std::is_same_v<T, ContextData>) {
                on_context(state, app, data);
            } else if constexpr (std::is_same_v<T, EndData>) {
                if (!data.path.is_text) return;
                // The file has no more lines, so its hit goes out with whatever after-context it
                // has collected.
                emit_pending(state, app, data.path.value);
                state.before_context.erase(data.path.value);
            }
        },
        *event);
}

void flush_pending_hit(RgStreamState& state, runtime::AppHandle& app) {
    // Files end one after another in ripgrep's output, so at most one hit is
    // pending here; the cap holds all the same.
    std::vector<std::string> files;
    // The names are copied first because emit_pending erases from the map this loop walks; sorting
    // then replaces the map's unspecified order with a stable one.
    for (const auto& [file, pending] : state.pending) files.push_back(file);
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        if (state.emitted >= MAX_SEARCH_HITS) break;
        emit_pending(state, app, file);
    }
    state.pending.clear();
}

}  // namespace quellorn::search
