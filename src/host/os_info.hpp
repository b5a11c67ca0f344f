// What the page learns about the operating system: the platform and its version.
#pragma once

#include <string>
#include <string_view>

namespace quellorn::host {

inline constexpr std::string_view kOsPlatform = "linux";

// VERSION_ID of an os-release text (quotes removed), or empty when it has none.
std::string version_id_from_os_release(std::string_view os_release_text);

// VERSION_ID of /etc/os-release (or /usr/lib/os-release), else the kernel release.
std::string os_version();

}  // namespace quellorn::host
