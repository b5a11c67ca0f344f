#pragma once

#include <cstdint>
#include <vector>

namespace quellorn::platform::error_reporting {

// Return addresses of the calling thread, innermost first, leaving out the `skip` innermost
// (this function's own frame is always left out).
std::vector<std::uint64_t> current_frames(int skip);

}  // namespace quellorn::platform::error_reporting
