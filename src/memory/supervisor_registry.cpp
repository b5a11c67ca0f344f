/*
 * Holds the supervisors in a list searched from the front with same_root, so a root is found under
 * any equal spelling. mutex_ guards both lists but is not held while a supervisor is stopped or a
 * start guard is waited for. insert does not look for duplicates; a start has to hold start_guard
 * from get to insert to keep one entry per root.
 */
#include "memory/supervisor_registry.hpp"

namespace quellorn::memory {

namespace {

// Splits at both kinds of slash and drops empty and "." parts: "/w//hive/" gives "/", "w", "hive".
// The leading "/" part keeps "/w" apart from "w". A ".." stays, so "/w/x/../hive" differs from
// "/w/hive". The parts are views into the path and must not outlive it.
std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    const bool absolute = !path.empty() && (path.front() == '/' || path.front() == '\\');
    if (absolute) parts.emplace_back("/");
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = path.size();
        const auto part = path.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

}  // namespace

bool same_root(std::string_view a, std::string_view b) { return components(a) == components(b); }

SupervisorRegistry::~SupervisorRegistry() { stop_all(); }

std::shared_ptr<MemorySupervisor> SupervisorRegistry::get(std::string_view root) const {
    std::lock_guard lock(mutex_);
    for (const auto& [path, supervisor] : entries_) {
        if (same_root(path, root)) return supervisor;
    }
    return nullptr;
}

void SupervisorRegistry::insert(std::string root, std::shared_ptr<MemorySupervisor> supervisor) {
    std::lock_guard lock(mutex_);
    entries_.emplace_back(std::move(root), std::move(supervisor));
}

// Does not stop the supervisors; that is left to the caller, who gets them after the lock is
// released.
std::vector<std::shared_ptr<MemorySupervisor>> SupervisorRegistry::remove(std::string_view root) {
    std::vector<std::shared_ptr<MemorySupervisor>> removed;
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](auto& entry) {
        if (!same_root(entry.first, root)) return false;
        removed.push_back(std::move(entry.second));
        return true;
    });
    return removed;
}

std::unique_lock<std::mutex> SupervisorRegistry::start_guard(std::string_view root) {
    std::shared_ptr<std::mutex> guard;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [path, m] : guards_) {
            if (same_root(path, root)) guard = m;
        }
        if (!guard) guard = guards_.emplace_back(std::string(root), std::make_shared<std::mutex>()).second;
    }
    // The guard stays in the list for the program's life, so the mutex outlives the lock.
    return std::unique_lock<std::mutex>(*guard);
}

void SupervisorRegistry::stop_all() {
    std::vector<std::pair<std::string, std::shared_ptr<MemorySupervisor>>> entries;
    {
        std::lock_guard lock(mutex_);
        // Emptied under the lock, so a look-up from here on no longer finds a supervisor that is
        // about to stop.
        entries = std::move(entries_);
        entries_.clear();
    }
    // All are told to stop before the first wait, so they wind down side by side.
    for (auto& [root, supervisor] : entries) supervisor->stop();
    for (auto& [root, supervisor] : entries) supervisor->wait_for_supervision_end();
}

}  // namespace quellorn::memory
