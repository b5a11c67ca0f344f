/*
 * Builds a sink that turns each event into one text line on standard error, leaving out info
 * events unless they are enabled.
 */
#include "memory/diagnostics.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quellorn::memory {

DiagnosticSink standard_diagnostics() {
    const char* debug = std::getenv("QUELLORN_MEMORY_DEBUG");
    // Read once and captured: a later change of the variable does not affect this sink.
    const bool info = debug != nullptr && std::string_view(debug) == "1";
    return [info](Level level, std::string_view target, std::string_view message) {
        if (level == Level::Info && !info) return;
        const char* name = level == Level::Info ? "INFO" : level == Level::Warn ? "WARN" : "ERROR";
        std::string line = std::string(name) + " " + std::string(target) + ": " + std::string(message) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    };
}

}  // namespace quellorn::memory
