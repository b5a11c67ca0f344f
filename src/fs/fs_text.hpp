// Text forms of file names and contents: names on Linux are bytes, while every
// path the page receives must be valid UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quellorn::fs {

// True when `bytes` are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// `bytes` as UTF-8 text, each maximal ill-formed subsequence replaced by U+FFFD.
// Well-formed input comes back unchanged.
std::string to_ui_text(std::string_view bytes);

// Full Unicode lower-casing of valid UTF-8 text (U+0130 becomes "i̇", a final
// capital sigma becomes "ς"). The sort of folder listings compares these.
std::string lower_case(std::string_view text);

}  // namespace quellorn::fs
