// Text rules of the git answers: libgit2 hands out bytes, the page receives
// UTF-8, and messages are cut to a fixed size without splitting a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quellorn::git {

// A path or header as text: every ill-formed UTF-8 sequence becomes U+FFFD.
std::string lossy_text(const char* bytes);
std::string lossy_text(std::string_view bytes);

// Names, e-mail addresses and summaries: the text itself when it is valid UTF-8,
// else the empty text (a legacy encoding cannot be shown faithfully).
std::string utf8_or_empty(const char* bytes);

// The words of `text` between runs of Unicode White_Space characters.
std::vector<std::string_view> split_words(std::string_view text);

// `text` when it holds at most `max_bytes` bytes; otherwise its first
// `max_bytes` bytes, backed off to a character boundary, followed by "…".
std::string cut_bytes(std::string_view text, std::size_t max_bytes);

// The first `max_chars` characters (Unicode scalar values) of valid UTF-8 text.
std::string take_chars(std::string_view text, std::size_t max_chars);

}  // namespace quellorn::git
