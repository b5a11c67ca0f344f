// Terminal output travels to the page as text, one batch at a time. A batch cut
// inside a multi-byte character would show that character as two replacement
// marks, so each session holds back the incomplete tail of a batch and sends it
// in front of the next one; util::utf8_lossy then turns each batch into text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quellorn::pty {

// How many bytes at the end of `bytes` form the start of a UTF-8 character that
// is not complete yet (0 to 3). Bytes that can never become a valid character
// are not held back: they turn into replacement marks whatever follows them.
std::size_t incomplete_utf8_tail(std::string_view bytes);

// The length in UTF-16 code units of the text `bytes` become on the page (after
// util::utf8_lossy): 2 for a character above U+FFFF, 1 for any other character
// and for each replacement mark.
std::uint64_t utf16_units_of_batch(std::string_view bytes);

}  // namespace quellorn::pty
