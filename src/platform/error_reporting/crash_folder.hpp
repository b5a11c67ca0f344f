#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace quellorn::platform::error_reporting {

// $XDG_CACHE_HOME/quellorn/crash (default ~/.cache/quellorn/crash), created with mode 0700
// where missing: crash records hold addresses and the module list of the process.
[[nodiscard]] std::expected<std::filesystem::path, std::string> prepare_crash_folder();

}  // namespace quellorn::platform::error_reporting
