#include "host/script_queue.hpp"

#include <algorithm>
#include <utility>

namespace quellorn::host {

std::optional<ScriptQueue::Script> ScriptQueue::next() {
    if (!ready()) return std::nullopt;
    Script script{++last_id_, waiting_.take()};
    in_flight_.push_back(script.id);
    return script;
}

void ScriptQueue::ran(std::uint64_t script) {
    // A script of a page replaced since is no longer counted.
    if (auto it = std::find(in_flight_.begin(), in_flight_.end(), script); it != in_flight_.end()) in_flight_.erase(it);
}

void ScriptQueue::forget() {
    in_flight_.clear();
    waiting_.clear();
}

}  // namespace quellorn::host
