// Strict Base64 (RFC 4648, standard alphabet): padding required, no white space
// or line breaks, and no bits set past the end of the data.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace quellorn::tasks {

// The number of bytes `text` decodes to, or why it is not strict Base64.
// Checking first lets a caller refuse an oversized payload before decoding it.
[[nodiscard]] std::expected<std::size_t, std::string> base64_decoded_size(std::string_view text);

// The decoded bytes, or the same error texts as base64_decoded_size.
[[nodiscard]] std::expected<std::string, std::string> base64_decode(std::string_view text);

}  // namespace quellorn::tasks
