#include "platform/error_reporting/release.hpp"

namespace quellorn::platform {

const std::string& release_name() {
    static const std::string name = "quellorn-desktop@" + std::string(error_reporting::client_version());
    return name;
}

namespace error_reporting {

// The version comes from the project() line of the top-level CMakeLists.txt.
std::string_view client_version() { return QUELLORN_VERSION; }

std::string client_identity() { return std::string(kClientName) + "/" + std::string(client_version()); }

}  // namespace error_reporting
}  // namespace quellorn::platform
