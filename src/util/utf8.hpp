// UTF-8 checks for bytes that arrive from outside the process (file names and
// contents, terminal output, environment, other processes). Strict: overlong
// forms, surrogates and code points above U+10FFFF are ill-formed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quellorn::util {

// Length in bytes of the well-formed UTF-8 sequence at the start of `text`, or 0
// when the bytes there are not one (or `text` is empty). Allocates nothing, so
// code that runs in a signal handler may call it.
std::size_t utf8_sequence_length(std::string_view text) noexcept;

// True when all of `text` is well-formed UTF-8. Allocates nothing either.
bool is_valid_utf8(std::string_view text) noexcept;

// The length of the longest prefix of `text` made of well-formed sequences: the
// offset of the first ill-formed (or cut-off) one, or the text's size.
std::size_t valid_utf8_prefix(std::string_view text) noexcept;

// `bytes` as UTF-8 text, each maximal ill-formed subsequence replaced by one
// U+FFFD (the count of replacement characters other lossy decoders give, so a
// truncated sequence becomes one mark, not one per byte). Well-formed input
// comes back unchanged.
std::string utf8_lossy(std::string_view bytes);

}  // namespace quellorn::util
