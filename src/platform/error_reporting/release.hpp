// The names this program reports under.
#pragma once

#include <string>
#include <string_view>

namespace quellorn::platform {

// "quellorn-desktop@<version>": the release every error report carries. Made once on first
// use and kept for the life of the process.
const std::string& release_name();

namespace error_reporting {
// The client name and version sent in the X-Sentry-Auth header and in each event's "sdk".
inline constexpr std::string_view kClientName = "quellorn";
std::string_view client_version();
// "quellorn/<version>"
std::string client_identity();
}  // namespace error_reporting

}  // namespace quellorn::platform
