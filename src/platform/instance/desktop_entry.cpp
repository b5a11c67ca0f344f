/*
 * Builds the text of the desktop entry. The program path passes through two escaping layers, Exec
 * quoting first and key-file escaping second, because a reader undoes them in the opposite order.
 */
#include "platform/instance/desktop_entry.hpp"

namespace quellorn::platform {
namespace {

// The path /a$b% becomes "/a\$b%%" here, and the key-file step then doubles the backslash:
// "/a\\$b%%". One backslash in a path ends up as four.
std::string quoted_argument(std::string_view path) {
    std::string out = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

std::string key_file_escaped(std::string_view value) {
    std::string out;
    for (char c : value) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            // A raw line feed would end the Exec line and turn the rest of the path into a new
            // line of the entry.
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

std::string desktop_exec_argument(std::string_view path) { return key_file_escaped(quoted_argument(path)); }

std::string scheme_handler_desktop_entry(std::string_view exe) {
    std::string entry = "[Desktop Entry]\n";
    entry += "Type=Application\n";
    entry += "Name=Quellorn\n";
    // The %u is added after escaping, since its percent sign must stay single to work as a field
    // code.
    entry += "Exec=" + desktop_exec_argument(exe) + " %u\n";
    entry += "Terminal=false\n";
    entry += "NoDisplay=true\n";
    entry += "MimeType=" + std::string(kSchemeMimeType) + ";\n";
    return entry;
}

}  // namespace quellorn::platform
