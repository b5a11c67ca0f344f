/*
 * Looks for a resource file in two places relative to the running executable, so the result does
 * not depend on the working folder.
 */
#include "platform/resources.hpp"

#include <system_error>

namespace quellorn::platform {

std::expected<std::filesystem::path, std::string> find_resource(std::string_view name) {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::unexpected("executable path unknown: " + ec.message());
    const auto dir = exe.parent_path();
    // For /usr/bin/app the second candidate is /usr/bin/../share/quellorn/<name>, returned as
    // /usr/share/quellorn/<name>. A candidate that cannot be inspected counts as absent.
    for (const auto& candidate : {dir / "resources" / name, dir / ".." / "share" / "quellorn" / name}) {
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate.lexically_normal();
    }
    return std::unexpected(std::string(name) + " not found in " + (dir / "resources").string() + " or " +
                           (dir / ".." / "share" / "quellorn").lexically_normal().string());
}

}  // namespace quellorn::platform
