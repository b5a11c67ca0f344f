// Names of the temporary entries that saves and moves write beside their target.
#pragma once

#include <string>
#include <string_view>

namespace quellorn::fs {

// ".<name>.tmp.<hex>": a fresh 64-bit random number from the kernel's generator,
// lower-case hexadecimal without leading zeros (1 to 16 digits).
std::string temp_name_for(std::string_view name);

// A fresh 64-bit random number in lower-case hexadecimal without leading zeros.
std::string random_hex();

}  // namespace quellorn::fs
