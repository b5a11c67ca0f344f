// The in-process search of one file, line by line: a matching line becomes a
// hit held back while its after-context is collected; before-context comes from
// the lines just read. Lines count from 1, offsets in characters; a hit keeps
// only the matches that start within its cut text.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <re2/re2.h>

#include "runtime/app_handle.hpp"
#include "search/options.hpp"
#include "search/records.hpp"

namespace quellorn::search {

// What the files of one fallback search share.
class FallbackRun {
public:
    FallbackRun(const RgOpts& opts, const RE2& regex, runtime::AppHandle& app, const std::atomic<bool>& cancelled)
        : opts(opts), regex(regex), app_(app), cancelled_(cancelled) {}

    const RgOpts& opts;
    const RE2& regex;

    // Sends a hit and counts it; false when the cap has been reached with it.
    bool emit(const SearchHit& hit);
    // True (and from then on stopped) once rg_cancel has raised the flag.
    bool cancel_seen();

    bool stopped() const { return stop_ != Stop::No; }
    bool truncated() const { return stop_ == Stop::Truncated; }
    std::uint64_t emitted() const { return emitted_; }

private:
    enum class Stop { No, Cancelled, Truncated };
    runtime::AppHandle& app_;
    const std::atomic<bool>& cancelled_;
    std::uint64_t emitted_ = 0;
    Stop stop_ = Stop::No;
};

// The matches of `regex` in `line` that start within its first `cut_chars`
// characters, in characters, each end lowered to `cut_chars` at most. Matches
// do not overlap; after an empty match the search goes on one character later,
// and an empty match right where the previous match ended does not count.
std::vector<MatchSpan> kept_matches(const RE2& regex, std::string_view line, std::uint64_t cut_chars);

// Searches the open file `fd`; `file` is its path relative to the search's root.
void search_file(FallbackRun& run, int fd, const std::string& file);

}  // namespace quellorn::search
