/*
 * Decides who hears an event and keeps selected events until somebody does. emit() walks the
 * subscriptions and returns the callback calls to make; when there are none and the name is a held
 * kind, it stores the payload instead. listen() registers a callback and takes the stored payloads
 * of its name out of the store, so each is handed out once. Nothing is called from here: the
 * caller has to deliver what both methods return.
 */
#include "host/listener_registry.hpp"

#include <algorithm>
#include <utility>

namespace quellorn::host {

ListenerRegistry::ListenerRegistry(std::vector<std::string> held_events) : held_events_(std::move(held_events)) {}

bool ListenerRegistry::is_held_kind(std::string_view event) const {
    return std::find(held_events_.begin(), held_events_.end(), event) != held_events_.end();
}

ListenerRegistry::Subscribed ListenerRegistry::listen(std::string event, EventTarget heard_from, std::uint64_t handler,
                                                      bool own_paced) {
    Subscribed result;
    result.event_id = next_event_id_++;
    // Gathers the matching events at the end without changing their order: held a1, b1, a2 with a
    // new listener for a becomes b1, a1, a2, and the last two go out.
    auto first_of_kind = std::stable_partition(held_.begin(), held_.end(),
                                               [&](const Held& h) { return h.event != event; });
    for (auto it = first_of_kind; it != held_.end(); ++it)
        result.held.push_back(Delivery{handler, result.event_id, it->event, std::move(it->payload_json), own_paced});
    held_.erase(first_of_kind, held_.end());
    listeners_.push_back(Listener{result.event_id, std::move(event), std::move(heard_from), handler, own_paced});
    return result;
}

bool ListenerRegistry::unlisten(std::string_view event, std::uint64_t event_id) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [&](const Listener& l) { return l.event_id == event_id && l.event == event; });
    if (it == listeners_.end()) return false;
    listeners_.erase(it);
    return true;
}

std::vector<Delivery> ListenerRegistry::emit(std::string_view event, const std::string& payload_json,
                                             const EventTarget& target) {
    std::vector<Delivery> deliveries;
    for (const Listener& l : listeners_) {
        if (l.event != event) continue;
        // An unset side matches everything; only two different labels keep a listener out.
        const bool hears = !l.heard_from || !target || *l.heard_from == *target;
        if (hears) deliveries.push_back(Delivery{l.handler, l.event_id, l.event, payload_json, l.own_paced});
    }
    // Also reached when the name has listeners but all of them belong to other windows.
    if (deliveries.empty() && is_held_kind(event)) held_.push_back(Held{std::string(event), payload_json});
    return deliveries;
}

void ListenerRegistry::forget_page() { listeners_.clear(); }

}  // namespace quellorn::host
