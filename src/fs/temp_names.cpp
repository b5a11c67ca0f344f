#include "fs/temp_names.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <random>

namespace quellorn::fs {
namespace {

std::uint64_t random_u64() {
    std::uint64_t value = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&value);
    std::size_t filled = 0;
    while (filled < sizeof value) {
        ssize_t n = ::getrandom(bytes + filled, sizeof value - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Without the kernel's generator the name only has to be unlikely to clash.
            return (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
        }
        filled += static_cast<std::size_t>(n);
    }
    return value;
}

}  // namespace

std::string random_hex() {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::uint64_t n = random_u64();
    std::string hex;
    do {
        hex.insert(hex.begin(), kDigits[n & 0xF]);
        n >>= 4;
    } while (n != 0);
    return hex;
}

std::string temp_name_for(std::string_view name) {
    std::string out = ".";
    out += name;
    out += ".tmp.";
    out += random_hex();
    return out;
}

}  // namespace quellorn::fs
