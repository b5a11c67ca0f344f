// Diagnostic events of the file-system service (target "quellorn::fs"). Warnings
// go to standard error; debug events only when QUELLORN_FS_DEBUG is set, since
// every read and write would otherwise leave a line.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quellorn::fs::diag {

enum class Level { Debug, Warn };

struct Field {
    std::string_view name;
    std::string value;
};

void emit(Level level, std::string_view message, std::initializer_list<Field> fields);

// Whole milliseconds since `start`, as the events' duration_ms field.
std::string elapsed_ms(std::chrono::steady_clock::time_point start);

}  // namespace quellorn::fs::diag
