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
    const std::string hex = random_hex();
    const std::size_t room = kMaxNameBytes - (1 + 5 + hex.size());  // ".", ".tmp.", the number
    if (name.size() > room) {
        // A name near the limit: keep its beginning, cut where no character is split.
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name = name.substr(0, cut);
    }
    std::string out = ".";
    out += name;
    out += ".tmp.";
    out += hex;
    return out;
}

}  // namespace quellorn::fs
