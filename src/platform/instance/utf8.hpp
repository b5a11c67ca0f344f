// UTF-8 checks for text that arrives from outside the process.
#pragma once

#include <string>
#include <string_view>

namespace quellorn::platform {

bool is_valid_utf8(std::string_view bytes);

// Replaces every maximal ill-formed subsequence with one U+FFFD, the usual lossy
// decoding (the same count of replacement characters as other lossy decoders give).
std::string utf8_lossy(std::string_view bytes);

}  // namespace quellorn::platform
