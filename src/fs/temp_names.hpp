// Names of the temporary entries that saves and moves write beside their target.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quellorn::fs {

// The longest name a folder entry may have, in bytes.
inline constexpr std::size_t kMaxNameBytes = 255;

// ".<name>.tmp.<hex>": a fresh 64-bit random number from the kernel's generator,
// lower-case hexadecimal without leading zeros (1 to 16 digits). For a name so
// long that this would not fit in kMaxNameBytes, only as much of its beginning
// as fits (whole characters).
std::string temp_name_for(std::string_view name);

// A fresh 64-bit random number in lower-case hexadecimal without leading zeros.
std::string random_hex();

}  // namespace quellorn::fs
