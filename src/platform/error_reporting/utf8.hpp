// UTF-8 checks for text that arrives from outside (environment, exception messages).
#pragma once

#include <cstddef>
#include <string_view>

namespace quellorn::platform::error_reporting {

// Length in bytes of the well-formed UTF-8 sequence at the start of `text`, or 0 when the
// bytes there are not one (overlong forms, surrogates and code points above U+10FFFF count
// as malformed, as they do for any strict decoder).
std::size_t utf8_sequence_length(std::string_view text);

bool is_valid_utf8(std::string_view text);

}  // namespace quellorn::platform::error_reporting
