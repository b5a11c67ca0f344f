// Text forms of file names and contents. Names on Linux are bytes, while every
// path the page receives must be valid UTF-8: util::utf8_lossy makes them so.
#pragma once

#include <string>
#include <string_view>

namespace quellorn::fs {

// Full Unicode lower-casing of valid UTF-8 text (U+0130 becomes "i̇", a final
// capital sigma becomes "ς"). The sort of folder listings compares these.
std::string lower_case(std::string_view text);

}  // namespace quellorn::fs
