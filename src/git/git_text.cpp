/*
 * Converts and cuts the bytes that libgit2 hands out. split_words and take_chars step through the
 * text with decode_at, which advances at least one byte even on malformed input, so their loops
 * end.
 */
#include "git/git_text.hpp"

#include "util/utf8.hpp"

namespace quellorn::git {
namespace {

// The code point starting at `text[i]` and its length; malformed bytes count
// as one character of their own, which is all the splitting below needs.
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the length. E2 80 A8 starts with 1110, so three bytes: 2,
    // then 0x80, then 0x2028, a line separator that split_words treats as white space.
    std::size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    // A sequence cut off by the end of the text counts as one bad byte, which keeps the reads
    // below in range.
    if (i + len > text.size()) return {0xFFFD, 1};
    char32_t cp = len == 1 ? lead : len == 2 ? lead & 0x1F : len == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) return {0xFFFD, 1};
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, len};
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string lossy_text(const char* bytes) { return bytes ? util::utf8_lossy(bytes) : std::string(); }
std::string lossy_text(std::string_view bytes) { return util::utf8_lossy(bytes); }

std::string utf8_or_empty(const char* bytes) {
    if (bytes == nullptr) return {};
    std::string_view view(bytes);
    return util::is_valid_utf8(view) ? std::string(view) : std::string();
}

// The words are views into `text`, which must outlive them.
std::vector<std::string_view> split_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t start = std::string_view::npos;
    for (std::size_t i = 0; i < text.size();) {
        auto [cp, len] = decode_at(text, i);
        if (is_white_space(cp)) {
            if (start != std::string_view::npos) words.push_back(text.substr(start, i - start));
            start = std::string_view::npos;
        } else if (start == std::string_view::npos) {
            start = i;
        }
        i += len;
    }
    if (start != std::string_view::npos) words.push_back(text.substr(start));
    return words;
}

std::string cut_bytes(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return std::string(text);
    // text[end] exists because the text is longer than the limit. Cutting "aéb" to 2 bytes finds
    // the second byte of "é" at index 2, backs off to 1 and gives "a…"; the ellipsis adds 3 bytes
    // beyond the limit.
    std::size_t end = max_bytes;
    while (end > 0 && is_continuation(text[end])) --end;
    return std::string(text.substr(0, end)) + "\u2026";
}

std::string take_chars(std::string_view text, std::size_t max_chars) {
    std::size_t i = 0;
    for (std::size_t count = 0; i < text.size() && count < max_chars; ++count) i += decode_at(text, i).second;
    return std::string(text.substr(0, i));
}

}  // namespace quellorn::git
