// The median wall time of a piece of work, for benchmarks that compare against a reference.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace quellorn::bench {

// Runs `body` once to warm the caches, then `rounds` times; answers the median in milliseconds.
inline double median_ms(int rounds, const std::function<void()>& body) {
    using Clock = std::chrono::steady_clock;
    body();
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        auto start = Clock::now();
        body();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace quellorn::bench
