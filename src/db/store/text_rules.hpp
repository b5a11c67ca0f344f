// The checks the store applies to texts it is handed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "db/db_error.hpp"

namespace quellorn::store {

// Nothing is left once the Unicode White_Space characters at both ends are removed.
bool is_blank(std::string_view text);

// The number of Unicode scalar values of a UTF-8 text.
std::size_t char_count(std::string_view text);

// Invalid "<what> is not valid JSON: <reader's message at line L column C>" when
// `text` is not exactly one JSON value; nothing otherwise.
[[nodiscard]] db::DbResult<void> check_json_text(std::string_view what, std::string_view text);

// A new random version 4 UUID, lower-case and hyphenated.
std::string new_uuid();

// The same behind a prefix: "bm_", "lp_", "rl_", "rp_".
std::string new_prefixed_id(std::string_view prefix);

}  // namespace quellorn::store
