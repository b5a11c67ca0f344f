// The registry of long-lived backend objects that commands receive. Objects are
// found by their type, never by a name: two objects may share a parameter name
// (`cache`, `registry`) and still never be mixed up.
#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace quellorn::app {

class StateRegistry {
public:
    // Registers `object` under its type. Returns false (and keeps the first object)
    // when the type was registered already.
    template <class T>
    bool manage(std::shared_ptr<T> object) {
        std::lock_guard lock(mutex_);
        return objects_.try_emplace(std::type_index(typeid(T)), std::static_pointer_cast<void>(std::move(object))).second;
    }

    // The object of type T, or nullptr when none was registered.
    template <class T>
    std::shared_ptr<T> get() const {
        std::lock_guard lock(mutex_);
        auto it = objects_.find(std::type_index(typeid(T)));
        if (it == objects_.end()) return nullptr;
        return std::static_pointer_cast<T>(it->second);
    }

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> objects_;
};

}  // namespace quellorn::app
