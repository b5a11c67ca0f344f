/*
 * Writes search results as JSON objects and cuts or counts UTF-8 text by characters. The cutting
 * and counting rest on begins_char: a character counts at its first byte and its continuation
 * bytes are passed over, so a cut in valid UTF-8 never splits one.
 */
#include "search/records.hpp"

#include "json/writer.hpp"

namespace quellorn::search {
namespace {

// Continuation bytes have the form 10xxxxxx: of "é" (C3 A9), C3 masks to C0 and counts, A9 masks
// to 80 and does not.
bool begins_char(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

}  // namespace

void write_json(std::string& out, const MatchSpan& span) {
    json::ObjectWriter w(out);
    w.field("start", span.start).field("end", span.end);
    w.end();
}

void write_json(std::string& out, const SearchHit& hit) {
    json::ObjectWriter w(out);
    w.field("file", hit.file)
        .field("line", hit.line)
        .field("column", hit.column)
        .field("text", hit.text)
        .field("matches", hit.matches)
        .field("contextBefore", hit.context_before)
        .field("contextAfter", hit.context_after);
    w.end();
}

void write_json(std::string& out, const SearchDone& done) {
    json::ObjectWriter w(out);
    w.field("searchId", done.search_id)
        .field("totalHits", done.total_hits)
        .field("durationMs", done.duration_ms)
        .field("truncated", done.truncated)
        .field("fallbackUsed", done.fallback_used);
    w.end();
}

void write_json(std::string& out, const SearchStarted& started) {
    json::ObjectWriter w(out);
    w.field("searchId", started.search_id);
    w.end();
}

CutText truncate_chars(std::string_view text, std::size_t limit) {
    CutText cut;
    std::size_t end = 0;
    for (; end < text.size(); ++end) {
        if (!begins_char(text[end])) continue;
        // Tested only at a character's first byte, so the last kept character keeps its
        // continuation bytes: "aéb" with limit 2 stops at byte 3, with char_starts 0, 1, 3.
        if (cut.char_starts.size() == limit) break;
        cut.char_starts.push_back(end);
    }
    cut.char_starts.push_back(end);
    cut.text.assign(text.substr(0, end));
    return cut;
}

std::string_view cut_to_chars(std::string_view text, std::size_t limit) {
    // Most lines are shorter in bytes than the limit in characters.
    if (text.size() <= limit) return text;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!begins_char(text[i])) continue;
        if (chars == limit) return text.substr(0, i);
        ++chars;
    }
    return text;
}

std::uint64_t char_index_of_byte(std::string_view text, std::size_t byte) {
    if (byte > text.size()) byte = text.size();
    std::uint64_t chars = 0;
    // An offset inside a character counts that character too: byte 2 of "aé" gives 2.
    for (std::size_t i = 0; i < byte; ++i) chars += begins_char(text[i]) ? 1 : 0;
    return chars;
}

std::string_view without_line_ending(std::string_view line) {
    // Tested before the lone "\n", which would otherwise match first and leave the "\r" behind.
    if (line.ends_with("\r\n")) return line.substr(0, line.size() - 2);
    if (line.ends_with('\n')) return line.substr(0, line.size() - 1);
    return line;
}

}  // namespace quellorn::search
