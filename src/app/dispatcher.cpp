#include "app/dispatcher.hpp"

namespace quellorn::app {

Dispatcher::Dispatcher(std::span<const CommandEntry> table, const StateRegistry& states, SerialExecutor& serial,
                       AsyncRuntime& runtime)
    : env_{states, runtime}, serial_(serial), runtime_(runtime) {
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

bool Dispatcher::invoke_handler(CommandCall call) {
    const CommandEntry* entry = find(call.name);
    if (entry == nullptr) return false;
    if (entry->mode == RunMode::Asynchronous) {
        runtime_.spawn([run = entry->run, env = &env_, call = std::move(call)]() mutable { run(std::move(call), *env); });
    } else {
        serial_.post([run = entry->run, env = &env_, call = std::move(call)]() mutable { run(std::move(call), *env); });
    }
    return true;
}

}  // namespace quellorn::app
