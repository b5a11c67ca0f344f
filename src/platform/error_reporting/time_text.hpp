#pragma once

#include <chrono>
#include <string>

namespace quellorn::platform::error_reporting {

// RFC 3339 in UTC with milliseconds ("2024-05-01T12:00:00.123Z"), the form report
// timestamps use.
std::string rfc3339_utc(std::chrono::system_clock::time_point when);

}  // namespace quellorn::platform::error_reporting
