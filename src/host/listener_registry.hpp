// The page's event subscriptions: which callback of the page hears which event
// name, and the deep links that wait until the page first listens for them.
// Only data; the host delivers what this decides on the main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quellorn::host {

// Where an event goes, or what a subscription hears: nothing means every window
// (the target kind "Any"); a label means that window only.
using EventTarget = std::optional<std::string>;

// One callback call the page has to make: handler(`{event, id: event_id, payload}`).
struct Delivery {
    std::uint64_t handler = 0;
    std::uint64_t event_id = 0;
    std::string event;
    std::string payload_json;
    // The handler paces the stream itself (a terminal's output, acknowledged as it is
    // parsed): handing it over costs the page next to nothing, however large.
    bool own_paced = false;

    friend bool operator==(const Delivery&, const Delivery&) = default;
};

class ListenerRegistry {
public:
    // Events named in `held_events` are kept while nobody listens for them and are
    // handed to the first listener, oldest first: links of the first start or of a
    // hand-over that arrives before the page has loaded must not be lost.
    explicit ListenerRegistry(std::vector<std::string> held_events = {"deep-link://new-url"});

    struct Subscribed {
        std::uint64_t event_id = 0;
        std::vector<Delivery> held;  // to deliver to the new listener now, in order
    };

    // Registers the page's callback number `handler` for the exact name `event`.
    // Every name is accepted as it is (":" "/" "." included). `own_paced`: the
    // handler paces the stream itself, and its deliveries say so.
    Subscribed listen(std::string event, EventTarget heard_from, std::uint64_t handler, bool own_paced = false);

    // Ends the subscription `event_id` of `event`; false when there was none.
    bool unlisten(std::string_view event, std::uint64_t event_id);

    // The callbacks that hear `event` sent to `target`: a listener of "Any" hears
    // everything, a window's listener hears events for every window and its own.
    // When nobody hears a held event, it is kept instead.
    std::vector<Delivery> emit(std::string_view event, const std::string& payload_json, const EventTarget& target);

    // The page was replaced (a reload or a navigation): its callbacks are gone.
    // Held events stay for the next page.
    void forget_page();

    std::size_t listener_count() const { return listeners_.size(); }
    std::size_t held_count() const { return held_.size(); }

private:
    struct Listener {
        std::uint64_t event_id;
        std::string event;
        EventTarget heard_from;
        std::uint64_t handler;
        bool own_paced;
    };
    struct Held {
        std::string event;
        std::string payload_json;
    };

    bool is_held_kind(std::string_view event) const;

    std::vector<std::string> held_events_;
    std::vector<Listener> listeners_;  // in subscription order, which is delivery order
    std::vector<Held> held_;
    // Never reused, not even across page loads, so a stale unlisten of an old page
    // cannot end a subscription of the new one.
    std::uint64_t next_event_id_ = 1;
};

}  // namespace quellorn::host
