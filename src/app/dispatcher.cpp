/*
 * Files the command table by name length once, then finds each call's entry and runs it on the
 * asynchronous runtime, on the caller's thread or in a serial lane. The index points into the
 * table, and posted work holds `this`, so both must outlive every queued call.
 */
#include "app/dispatcher.hpp"

namespace quellorn::app {

Dispatcher::Dispatcher(std::span<const CommandEntry> table, const StateRegistry& states, SerialLanes& lanes,
                       runtime::AsyncRuntime& runtime)
    : states_(states), lanes_(lanes), runtime_(runtime) {
    // Entries of one length keep their table order, so the first of two equal names wins.
    for (const auto& entry : table) {
        if (entry.name.size() >= kMinNameLength && entry.name.size() <= kMaxNameLength)
            by_length_[entry.name.size()].push_back(&entry);
    }
}

const CommandEntry* Dispatcher::find(std::string_view name) const {
    if (name.size() < kMinNameLength || name.size() > kMaxNameLength) return nullptr;
    for (const CommandEntry* entry : by_length_[name.size()])
        if (entry->name == name) return entry;
    return nullptr;
}

// With area "pty" and per-argument key "id", {"id": "7"} gives "pty/7", while the number 7 or no
// arguments object gives "pty".
std::string Dispatcher::lane_of(const CommandEntry& entry, const runtime::CommandCall& call) {
    std::string lane(entry.lane.area);
    if (entry.lane.per_argument.empty()) return lane;
    // A call without a usable value shares the area's lane; its wrapper answers the error.
    const auto* arguments = std::get_if<json::Value>(&call.arguments);
    const json::Value* value = arguments ? arguments->find(entry.lane.per_argument) : nullptr;
    if (value && value->is_string()) lane.append("/").append(value->as_string());
    return lane;
}

bool Dispatcher::invoke_handler(runtime::CommandCall call) {
    const CommandEntry* entry = find(call.name);
    if (entry == nullptr) return false;
    if (entry->mode == RunMode::Asynchronous) {
        runtime_.spawn([this, entry, call = std::move(call)]() mutable {
            entry->run(std::move(call), CommandEnv{states_, runtime_, *entry});
        });
        return true;
    }
    if (entry->lane.on_caller_thread) {
        entry->run(std::move(call), CommandEnv{states_, runtime_, *entry});
        return true;
    }
    // The lane must be worked out before the capture below moves the call away.
    std::string lane = lane_of(*entry, call);
    lanes_.post(std::move(lane), [this, entry, call = std::move(call)]() mutable {
        // The CommandEnv is a temporary that ends when `run` returns.
        entry->run(std::move(call), CommandEnv{states_, runtime_, *entry});
    });
    return true;
}

}  // namespace quellorn::app
