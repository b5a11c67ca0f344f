/*
 * Captures the calling thread's stack with backtrace() and turns the addresses into integers.
 */
#include "platform/error_reporting/frames.hpp"

#include <execinfo.h>

namespace quellorn::platform::error_reporting {

std::vector<std::uint64_t> current_frames(int skip) {
    constexpr int kLimit = 128;
    void* addresses[kLimit];
    const int count = ::backtrace(addresses, kLimit);
    std::vector<std::uint64_t> frames;
    // Index 0 is this function, so a skip of 2 starts at index 3 and yields at most 125 frames.
    for (int i = 1 + skip; i < count; ++i) frames.push_back(reinterpret_cast<std::uint64_t>(addresses[i]));
    return frames;
}

}  // namespace quellorn::platform::error_reporting
