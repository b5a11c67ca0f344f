/*
 * Formats a time point as fixed-width UTC text, dropping anything finer than a millisecond.
 */
#include "platform/error_reporting/time_text.hpp"

#include <cstdio>
#include <ctime>

namespace quellorn::platform::error_reporting {

std::string rfc3339_utc(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto since_epoch = duration_cast<milliseconds>(when.time_since_epoch()).count();
    std::time_t seconds = static_cast<std::time_t>(since_epoch / 1000);
    long millis = static_cast<long>(since_epoch % 1000);
    // Division truncates toward zero, so times before 1970 leave a negative remainder. For -1 ms,
    // seconds 0 and millis -1 become -1 and 999, printed as 1969-12-31T23:59:59.999Z.
    if (millis < 0) {
        millis += 1000;
        seconds -= 1;
    }
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, millis);
    return buffer;
}

}  // namespace quellorn::platform::error_reporting
