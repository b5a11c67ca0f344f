// The in-process search of one file, line by line: a matching line becomes a
// hit held back while its after-context is collected; before-context comes from
// the lines just read. Lines in which the expression finds nothing are passed
// over many at a time, as one text, the way a fast search tool reads. Lines count from 1, offsets in characters; a hit keeps
// only the matches that start within its cut text.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <re2/re2.h>

#include "runtime/app_handle.hpp"
#include "search/options.hpp"
#include "search/records.hpp"

namespace quellorn::search {

// What the files of one fallback search share. Several threads search files
// side by side; their hits go out one at a time, each file's in its order.
class FallbackRun {
public:
    FallbackRun(const RgOpts& opts, runtime::AppHandle& app, const std::atomic<bool>& cancelled)
        : opts(opts), app_(app), cancelled_(cancelled) {}

    const RgOpts& opts;

    // Sends a hit and counts it, unless the search has stopped; false once it
    // has (a cancel, or the cap reached with this hit). Any thread.
    bool emit(const SearchHit& hit);
    // True (and from then on stopped) once rg_cancel has raised the flag. Any thread.
    bool cancel_seen();

    bool stopped() const { return stop_.load() != Stop::No; }
    bool truncated() const { return stop_.load() == Stop::Truncated; }
    std::uint64_t emitted() const;

private:
    enum class Stop { No, Cancelled, Truncated };
    // Sets the stop once; the first reason holds.
    void stop(Stop why);

    runtime::AppHandle& app_;
    const std::atomic<bool>& cancelled_;
    mutable std::mutex emit_mutex_;
    std::uint64_t emitted_ = 0;
    std::atomic<Stop> stop_{Stop::No};
};

// What one thread of a search keeps from file to file: its own compiled
// expression (threads never contend for one engine's caches) and read buffer.
struct FileSearcher {
    FileSearcher(std::unique_ptr<const RE2> regex, bool pass_many_lines)
        : regex(std::move(regex)), pass_many_lines(pass_many_lines) {}

    std::unique_ptr<const RE2> regex;
    // Whether lines may be passed over many at a time, when the expression
    // finds nothing in them all together (see matches_stay_within_lines).
    bool pass_many_lines;
    std::vector<char> buffer;
};

// True when a match of the search's expression in one line is also found by
// running it over that line among others: it does not hold to the start or end
// of the text, which over many lines are no longer each line's own. (Word
// boundaries agree: a line's neighbours are line breaks, never word characters.)
bool matches_stay_within_lines(const RgOpts& opts);

// The matches of `regex` in `line` that start within its first `cut_chars`
// characters, in characters, each end lowered to `cut_chars` at most. Matches
// do not overlap; after an empty match the search goes on one character later,
// and an empty match right where the previous match ended does not count.
std::vector<MatchSpan> kept_matches(const RE2& regex, std::string_view line, std::uint64_t cut_chars);

// Searches the open file `fd`; `file` is its path relative to the search's root.
void search_file(FallbackRun& run, FileSearcher& searcher, int fd, const std::string& file);

}  // namespace quellorn::search
