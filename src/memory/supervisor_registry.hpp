// The memory servers of the program, one supervisor per hive root. Roots are
// compared as paths, component by component: "/w/hive", "/w//hive/" and
// "/w/./hive" name one entry; nothing else is normalised here.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "memory/supervisor.hpp"

namespace quellorn::memory {

bool same_root(std::string_view a, std::string_view b);

class SupervisorRegistry {
public:
    SupervisorRegistry() = default;
    // Stops every server: none outlives the program.
    ~SupervisorRegistry();
    SupervisorRegistry(const SupervisorRegistry&) = delete;
    SupervisorRegistry& operator=(const SupervisorRegistry&) = delete;

    // The supervisor of the first entry for `root`, or nullptr.
    std::shared_ptr<MemorySupervisor> get(std::string_view root) const;
    // Appends an entry (a start holds the root's guard, so there is none for it yet).
    void insert(std::string root, std::shared_ptr<MemorySupervisor> supervisor);
    // Removes every entry for `root` and gives their supervisors back.
    std::vector<std::shared_ptr<MemorySupervisor>> remove(std::string_view root);

    // Held by a start from its look-up to its registration, so that two starts for
    // one root never run two servers; starts for other roots do not wait.
    std::unique_lock<std::mutex> start_guard(std::string_view root);

    // Stops every supervisor and waits until their supervision has ended.
    void stop_all();

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::shared_ptr<MemorySupervisor>>> entries_;
    std::vector<std::pair<std::string, std::shared_ptr<std::mutex>>> guards_;
};

}  // namespace quellorn::memory
