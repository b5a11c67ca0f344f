// Diagnostic events of the memory service (targets "memory.supervisor",
// "memory.stdio" and "memory.child.stderr"). Warnings and errors go to standard
// error; info events (every free-text line the server prints, each restart
// delay) only with QUELLORN_MEMORY_DEBUG=1. Tests give their own sink.
#pragma once

#include <functional>
#include <string_view>

namespace quellorn::memory {

enum class Level { Info, Warn, Error };

using DiagnosticSink = std::function<void(Level level, std::string_view target, std::string_view message)>;

// The program's sink, as described above.
DiagnosticSink standard_diagnostics();

}  // namespace quellorn::memory
