// What a search tells the page: its hits, its end, and the answer of rg_search.
// Offsets and columns count characters (Unicode scalar values), not bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quellorn::search {

// No search sends more hits than this; reaching it ends the search as truncated.
inline constexpr std::uint64_t MAX_SEARCH_HITS = 100'000;
// A hit's text (and a context line) keeps at most this many characters of its line.
inline constexpr std::size_t MAX_HIT_TEXT_CHARS = 500;

// A matched part of a hit's text, in characters, `end` exclusive.
struct MatchSpan {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    friend bool operator==(const MatchSpan&, const MatchSpan&) = default;
};

struct SearchHit {
    std::string file;          // relative to the search's root, "/"-separated
    std::uint64_t line = 0;    // 1-based
    std::uint64_t column = 1;  // 1 + the first span's start; 1 without spans
    std::string text;          // the line without its ending, cut to MAX_HIT_TEXT_CHARS
    std::vector<MatchSpan> matches;
    std::vector<std::string> context_before;  // oldest first
    std::vector<std::string> context_after;   // in file order
    friend bool operator==(const SearchHit&, const SearchHit&) = default;
};

struct SearchDone {
    std::string search_id;
    std::uint64_t total_hits = 0;
    std::uint64_t duration_ms = 0;
    bool truncated = false;
    bool fallback_used = false;
    friend bool operator==(const SearchDone&, const SearchDone&) = default;
};

// The answer of rg_search.
struct SearchStarted {
    std::string search_id;
};

void write_json(std::string& out, const MatchSpan& span);
void write_json(std::string& out, const SearchHit& hit);
void write_json(std::string& out, const SearchDone& done);
void write_json(std::string& out, const SearchStarted& started);

// A text cut to its first `limit` characters, with the byte offset at which
// each kept character begins and, last, the byte length of the kept text.
struct CutText {
    std::string text;
    std::vector<std::size_t> char_starts;
};

// `text` must be UTF-8.
CutText truncate_chars(std::string_view text, std::size_t limit);

// The first `limit` characters of UTF-8 `text` (all of it when shorter).
std::string_view cut_to_chars(std::string_view text, std::size_t limit);

// The number of characters of UTF-8 `text` that begin before byte `byte`; never
// more than the text's character count.
std::uint64_t char_index_of_byte(std::string_view text, std::size_t byte);

// `line` without one trailing "\r\n" or, failing that, one trailing "\n".
std::string_view without_line_ending(std::string_view line);

}  // namespace quellorn::search
