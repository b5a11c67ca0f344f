/*
 * Writes one timing line to stderr for a finished command, unless the environment variable that
 * enabled() reads is unset, empty or exactly "0"; it is read again at each report.
 */
#include "git/diagnostics.hpp"

#include <fmt/core.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quellorn::git {
namespace {

bool enabled() {
    const char* flag = std::getenv("QUELLORN_GIT_DEBUG");
    return flag != nullptr && *flag != '\0' && std::string_view(flag) != "0";
}

}  // namespace

void report_command(std::string_view root, std::string_view command, std::chrono::steady_clock::time_point started) {
    if (!enabled()) return;
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    // The {:?} quotes and escapes the root, so a line break in it cannot split the event.
    std::fputs(fmt::format("DEBUG quellorn_desktop_lib::git::commands: git command root={:?} command={} duration_ms={}\n",
                           root, command, ms)
                   .c_str(),
               stderr);
}

}  // namespace quellorn::git
