// Where the program finds the resource files it ships with.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace quellorn::platform {

// `name` in the resource folder: "resources/" beside the executable (a build or an
// unpacked tree), else "../share/quellorn/" from the executable (an installed tree).
// Fails when the executable cannot be found or neither place holds the file.
[[nodiscard]] std::expected<std::filesystem::path, std::string> find_resource(std::string_view name);

}  // namespace quellorn::platform
