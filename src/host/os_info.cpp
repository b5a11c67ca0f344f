/*
 * Finds the system's version by trying two os-release files in turn and falling back to the
 * release that uname reports; the parser works on text alone and touches no file.
 */
#include "host/os_info.hpp"

#include <sys/utsname.h>

#include <fstream>
#include <sstream>

namespace quellorn::host {

std::string version_id_from_os_release(std::string_view text) {
    constexpr std::string_view key = "VERSION_ID=";
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.starts_with(key)) continue;
        std::string_view value = line.substr(key.size());
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.remove_suffix(1);
        // Strips one matching pair of quotes: "24.04" becomes 24.04, while a lone quote character
        // stays because it is no pair.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return {};
}

std::string os_version() {
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream in(file);
        if (!in) continue;
        std::ostringstream text;
        text << in.rdbuf();
        // A file without a usable version does not end the search; the next one is tried.
        if (auto version = version_id_from_os_release(text.str()); !version.empty()) return version;
    }
    struct utsname names {};
    if (::uname(&names) == 0) return names.release;
    return {};
}

}  // namespace quellorn::host
