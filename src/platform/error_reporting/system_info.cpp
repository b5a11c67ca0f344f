/*
 * Collects the operating system's identity and the process's code modules from uname, the
 * os-release files and /proc/self/maps. The two parsers work on text passed in, while
 * read_os_info() and loaded_modules() do the reading and hand them the contents. Failures are not
 * reported: an unreadable file counts as empty text, and a malformed line is skipped. The parsers
 * walk their input as string_views and copy only what they keep.
 */
#include "platform/error_reporting/system_info.hpp"

#include <sys/utsname.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

namespace quellorn::platform::error_reporting {
namespace {

// Reads to the end of the stream instead of asking for the size first, because files under /proc
// report a size of 0. A file that cannot be opened gives the same empty string as an empty one.
std::string read_whole_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Cuts the next space-separated field off the front of `line`, leaving the rest to start at the
// space after it. When nothing is left it returns an empty view, so a short line yields empty
// fields, not an error.
std::string_view next_field(std::string_view& line) {
    const auto start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const auto end = line.find(' ');
    std::string_view field = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return field;
}

// from_chars stops at the first non-hex character, so the end check is what rejects "7f0g"; empty
// text fails through the error code.
bool parse_hex(std::string_view text, std::uint64_t& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::map<std::string, std::string, std::less<>> parse_os_release(std::string_view text) {
    std::map<std::string, std::string, std::less<>> values;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        const auto equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string_view::npos) continue;
        std::string_view value = line.substr(equals + 1);
        std::string unquoted;
        if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
            const char quote = value.front();
            for (std::size_t i = 1; i < value.size() && value[i] != quote; ++i) {
                // Stepping past the backslash here keeps an escaped quote from ending the loop:
                // "a\"b" gives a"b. Inside single quotes a backslash is an ordinary character.
                if (value[i] == '\\' && quote == '"' && i + 1 < value.size()) ++i;
                unquoted.push_back(value[i]);
            }
        } else {
            unquoted = std::string(value);
        }
        values.emplace(std::string(line.substr(0, equals)), std::move(unquoted));
    }
    return values;
}

OsInfo read_os_info() {
    OsInfo info;
    struct utsname names {};
    if (::uname(&names) == 0) {
        info.kernel_release = names.release;
        info.kernel_build = names.version;
        info.machine = names.machine;
    }
    std::string text = read_whole_file("/etc/os-release");
    if (text.empty()) text = read_whole_file("/usr/lib/os-release");
    const auto values = parse_os_release(text);
    // The map's transparent comparator lets find() take a string_view without building a string.
    auto get = [&](std::string_view key) {
        const auto found = values.find(key);
        return found == values.end() ? std::string() : found->second;
    };
    info.distribution_name = get("ID");
    info.distribution_version = get("VERSION_ID");
    info.distribution_pretty_name = get("PRETTY_NAME");
    return info;
}

std::vector<Module> parse_modules(std::string_view maps_text) {
    struct Span {
        // These extremes let the first mapping set both ends through min and max.
        std::uint64_t start = UINT64_MAX;
        std::uint64_t end = 0;
        bool executable = false;
    };
    std::vector<std::string> order;  // first appearance, which is address order
    std::map<std::string, Span, std::less<>> spans;

    while (!maps_text.empty()) {
        const auto newline = maps_text.find('\n');
        std::string_view line = maps_text.substr(0, newline);
        maps_text.remove_prefix(newline == std::string_view::npos ? maps_text.size() : newline + 1);

        // start-end perms offset dev inode path
        std::string_view range = next_field(line);
        std::string_view perms = next_field(line);
        next_field(line);  // offset
        next_field(line);  // device
        next_field(line);  // inode
        const auto path_start = line.find_first_not_of(' ');
        if (path_start == std::string_view::npos) continue;
        std::string_view path = line.substr(path_start);
        // Anonymous mappings have no path and were skipped above; this drops names such as [heap]
        // and [stack].
        if (path.empty() || path.front() != '/') continue;
        constexpr std::string_view kDeleted = " (deleted)";
        // The kernel adds this suffix when the file was removed or replaced after mapping; without
        // it the module keeps its real path.
        if (path.ends_with(kDeleted)) path.remove_suffix(kDeleted.size());

        const auto dash = range.find('-');
        std::uint64_t start = 0, end = 0;
        // end > start keeps the size from wrapping below, and three permission characters make
        // perms[2] readable.
        if (dash == std::string_view::npos || !parse_hex(range.substr(0, dash), start) ||
            !parse_hex(range.substr(dash + 1), end) || end <= start || perms.size() < 3)
            continue;

        auto [it, inserted] = spans.try_emplace(std::string(path));
        if (inserted) order.emplace_back(path);
        Span& span = it->second;
        span.start = std::min(span.start, start);
        span.end = std::max(span.end, end);
        span.executable = span.executable || perms[2] == 'x';
    }

    std::vector<Module> modules;
    for (const auto& path : order) {
        const Span& span = spans.find(path)->second;
        // Checked only after all lines are merged, so a library's read-only mappings still widen
        // its span.
        if (!span.executable) continue;
        modules.push_back(Module{path, span.start, span.end - span.start});
    }
    return modules;
}

std::vector<Module> loaded_modules() { return parse_modules(read_whole_file("/proc/self/maps")); }

}  // namespace quellorn::platform::error_reporting
