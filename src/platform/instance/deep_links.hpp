// Which command-line arguments are "quellorn://" links.
#pragma once

#include <string>
#include <vector>

namespace quellorn::platform {

// Keeps the arguments whose first 11 bytes are exactly "quellorn://" (byte for byte,
// case-sensitive, nothing trimmed), unchanged and in their order; drops the rest.
std::vector<std::string> filter_deep_link_urls(std::vector<std::string> args);

}  // namespace quellorn::platform
