/*
 * Filters the argument list in place by prefix; an argument shorter than the prefix cannot match
 * and is dropped.
 */
#include "platform/instance/deep_links.hpp"

#include <algorithm>
#include <string_view>

namespace quellorn::platform {

std::vector<std::string> filter_deep_link_urls(std::vector<std::string> args) {
    constexpr std::string_view kScheme = "quellorn://";
    std::erase_if(args, [&](const std::string& arg) { return !arg.starts_with(kScheme); });
    return args;
}

}  // namespace quellorn::platform
