/*
 * Builds the default warning sink, which formats each warning as one line.
 */
#include "search/diagnostics.hpp"

#include <cstdio>

namespace quellorn::search {

WarningSink standard_warnings() {
    return [](std::string_view message, std::initializer_list<WarningField> fields) {
        std::string line = "WARN quellorn_desktop_lib::search::rg: ";
        line.append(message);
        for (const auto& field : fields) {
            line.append(" ").append(field.name).append("=").append(field.value);
        }
        line += '\n';
        // Written in one call, so lines from several threads do not mix.
        std::fwrite(line.data(), 1, line.size(), stderr);
    };
}

}  // namespace quellorn::search
