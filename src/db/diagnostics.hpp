// Structured diagnostic events of the database layer: a target, a level, a
// message and named fields. Who receives them is the caller's choice.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quellorn::db {

enum class DiagnosticLevel { Error, Warn, Info };

struct DiagnosticEvent {
    DiagnosticLevel level = DiagnosticLevel::Info;
    std::string target;
    std::string message;
    // A field without a value is written as none.
    std::vector<std::pair<std::string, std::optional<std::string>>> fields;

    const std::optional<std::string>* field(std::string_view name) const;
};

using DiagnosticSink = std::function<void(const DiagnosticEvent&)>;

// One line on standard error: "[WARN quellorn::db] message path=... error=...".
void write_diagnostic_to_stderr(const DiagnosticEvent& event);

}  // namespace quellorn::db
