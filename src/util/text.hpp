// Small text helpers shared by the command bodies.
#pragma once

#include <string_view>

namespace quellorn::util {

// `text` without white space at either end, white space being every character
// with the Unicode White_Space property (tabs, line breaks, no-break spaces...).
std::string_view trim(std::string_view text);

}  // namespace quellorn::util
