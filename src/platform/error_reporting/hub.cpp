/*
 * Keeps one shared client behind a mutex; bound_client() hands out a shared_ptr copy, so a
 * caller's client stays alive even if it is unbound meanwhile.
 */
#include "platform/error_reporting/hub.hpp"

#include <mutex>

namespace quellorn::platform::error_reporting {
namespace {

struct Hub {
    std::mutex mutex;
    std::shared_ptr<Client> client;
};

Hub& hub() {
    static Hub instance;
    return instance;
}

}  // namespace

std::shared_ptr<Client> bound_client() {
    std::lock_guard lock(hub().mutex);
    return hub().client;
}

bool bind_client(std::shared_ptr<Client> client) {
    std::lock_guard lock(hub().mutex);
    if (hub().client) return false;
    hub().client = std::move(client);
    return true;
}

void unbind_client(const Client* client) {
    // Declared before the lock, so it is destroyed after the unlock: if this was the last
    // reference, the Client destructor runs without the hub mutex held.
    std::shared_ptr<Client> released;
    std::lock_guard lock(hub().mutex);
    if (hub().client.get() == client) released.swap(hub().client);
}

}  // namespace quellorn::platform::error_reporting
