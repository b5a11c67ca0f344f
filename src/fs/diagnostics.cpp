/*
 * Writes each event as one line to standard error, its fields appended as name=value.
 */
#include "fs/diagnostics.hpp"

#include <cstdio>
#include <cstdlib>

namespace quellorn::fs::diag {

void emit(Level level, std::string_view message, std::initializer_list<Field> fields) {
    // Only presence counts: a variable set to an empty value enables debug events too.
    if (level == Level::Debug && std::getenv("QUELLORN_FS_DEBUG") == nullptr) return;
    std::string line = level == Level::Warn ? "[WARN quellorn::fs] " : "[DEBUG quellorn::fs] ";
    line += message;
    for (const auto& field : fields) {
        line += ' ';
        line += field.name;
        line += '=';
        line += field.value;
    }
    line += '\n';
    // One call per line keeps lines of several threads from mixing.
    std::fwrite(line.data(), 1, line.size(), stderr);
}

std::string elapsed_ms(std::chrono::steady_clock::time_point start) {
    // Truncates: 1.9 ms gives "1".
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return std::to_string(ms.count());
}

}  // namespace quellorn::fs::diag
