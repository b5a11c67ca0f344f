/*
 * Looks up an event's fields by name and formats an event as one line for standard error.
 */
#include "db/diagnostics.hpp"

#include <cstdio>

namespace quellorn::db {

// The first of several equal names wins. Null means no such field; a pointer to an empty optional
// means the field is there without a value.
const std::optional<std::string>* DiagnosticEvent::field(std::string_view name) const {
    for (const auto& [key, value] : fields)
        if (key == name) return &value;
    return nullptr;
}

void write_diagnostic_to_stderr(const DiagnosticEvent& event) {
    const char* level = event.level == DiagnosticLevel::Error ? "ERROR"
                        : event.level == DiagnosticLevel::Warn ? "WARN"
                                                                 : "INFO";
    // The line is built whole, then written by one call.
    std::string line = "[";
    line += level;
    line += ' ';
    line += event.target;
    line += "] ";
    line += event.message;
    for (const auto& [key, value] : event.fields) {
        line += ' ';
        line += key;
        line += '=';
        line += value ? *value : "none";
    }
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

}  // namespace quellorn::db
