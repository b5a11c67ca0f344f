/*
 * Reads the process's resident memory from the kernel's status text, giving up if the line is
 * absent or malformed.
 */
#include "platform/process_memory.hpp"

#include <fstream>
#include <sstream>
#include <string>

namespace quellorn::platform {

std::optional<std::uint64_t> self_resident_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) != 0) continue;
        // After the six-character label, "1234 kB" parses to 1234 and returns 1263616.
        std::istringstream fields(line.substr(6));
        std::uint64_t kib = 0;
        std::string unit;
        if (fields >> kib >> unit && unit == "kB") return kib * 1024;
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace quellorn::platform
