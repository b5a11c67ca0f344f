// The checks a hive's name and colour must pass, and the form in which names
// are compared.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "db/db_error.hpp"

namespace quellorn::hives {

inline constexpr std::size_t kHiveNameMaxChars = 100;

// One of the twelve colour names exactly, or "#" and six hexadecimal digits.
bool is_valid_hive_color(std::string_view color);

// Invalid "name cannot be empty" (blank once trimmed), "name too long (max 100
// chars)" (more than 100 characters counted on the name as given, surrounding
// white space included) or "invalid color: <colour>", in this order.
[[nodiscard]] db::DbResult<void> validate_hive_fields(std::string_view name, std::string_view color);

// The name check alone, as a rename needs it.
[[nodiscard]] db::DbResult<void> validate_hive_name(std::string_view name);

// The name as names are compared: trimmed of Unicode white space, then lower-cased
// with the full Unicode mapping.
std::string hive_name_key(std::string_view name);

}  // namespace quellorn::hives
