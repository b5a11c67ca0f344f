/*
 * Rewrites the text of a mimeapps.list in memory, with no file access of its own. The text is
 * split into lines, the first default-applications group is located by its header, and only the
 * lines up to the next header are searched for the type. The lines are then joined again, each
 * with a newline, so a last line that lacked one gains it.
 */
#include "platform/instance/mimeapps.hpp"

#include <vector>

namespace quellorn::platform {
namespace {

constexpr std::string_view kGroup = "[Default Applications]";

std::string_view trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

bool is_group_header(std::string_view line) { return trimmed(line).starts_with('['); }

// The key is compared without surrounding blanks, so "a/b = x" matches "a/b", while a commented
// "#a/b=x" does not.
bool is_entry_for(std::string_view line, std::string_view key) {
    const auto equals = line.find('=');
    return equals != std::string_view::npos && trimmed(line.substr(0, equals)) == key;
}

// A final newline yields no extra empty line: "a\n" gives one line, "a\n\n" gives two, the second
// empty.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        if (end == std::string_view::npos) {
            lines.push_back(text);
            break;
        }
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace

std::string with_default_application(std::string_view text, std::string_view mime_type, std::string_view desktop_id) {
    const std::string entry = std::string(mime_type) + "=" + std::string(desktop_id);
    std::vector<std::string> lines;
    for (auto line : split_lines(text)) lines.emplace_back(line);

    std::size_t group = 0;
    while (group < lines.size() && trimmed(lines[group]) != kGroup) ++group;

    if (group == lines.size()) {
        // One blank line separates the new group from earlier text, unless that already ends in
        // one or is empty.
        if (!lines.empty() && !trimmed(lines.back()).empty()) lines.emplace_back();
        lines.emplace_back(kGroup);
        lines.push_back(entry);
    } else {
        std::size_t end = group + 1;
        while (end < lines.size() && !is_group_header(lines[end])) ++end;
        bool replaced = false;
        for (std::size_t i = group + 1; i < end;) {
            if (!is_entry_for(lines[i], mime_type)) {
                ++i;
            } else if (!replaced) {
                lines[i] = entry;
                replaced = true;
                ++i;
            } else {
                // A repeated key would leave the outcome to whichever reader looks at it.
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                // Erasing moves the following lines down by one, so the group's end moves too and
                // `i` stays to examine the line that took its place.
                --end;
            }
        }
        if (!replaced) {
            // After the group's last entry, so that blank lines before the next group stay there.
            std::size_t at = end;
            while (at > group + 1 && trimmed(lines[at - 1]).empty()) --at;
            // With a header at 0, an entry at 1, a blank at 2 and the next header at 3, `at` goes
            // from 3 to 2 and the entry lands before the blank.
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
        }
    }

    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

}  // namespace quellorn::platform
