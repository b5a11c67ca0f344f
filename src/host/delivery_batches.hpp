// The events waiting for the page, handed out as scripts of a bounded size: a page
// given one script holding a second's worth of events runs it for a second and draws
// no frame meanwhile. Deliveries to handlers that pace their stream themselves are
// bounded apart, and more widely: the page only hands them on (a terminal's output to
// its emulator, which parses it in slices of its own), and a script of a few of them
// at a time left the emulator waiting for output that sat in the queue here.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "host/listener_registry.hpp"
#include "util/once_callback.hpp"

namespace quellorn::host {

struct DeliveryBatch {
    std::vector<Delivery> deliveries;
    // Of the emits whose last delivery is in this batch: settled once the batch has run.
    std::vector<util::OnceCallback> receipts;
    // What waited for this batch to be handed to the page (replies to the page's calls),
    // to run once it has been, in the order they were added.
    std::vector<std::function<void()>> after_sent;
};

class DeliveryBatches {
public:
    explicit DeliveryBatches(std::size_t max_payload_bytes) : DeliveryBatches(max_payload_bytes, max_payload_bytes) {}
    // `max_own_paced_bytes` bounds the payloads of own-paced deliveries in a batch, and
    // `max_payload_bytes` those of all others.
    DeliveryBatches(std::size_t max_payload_bytes, std::size_t max_own_paced_bytes)
        : max_payload_bytes_(max_payload_bytes), max_own_paced_bytes_(max_own_paced_bytes) {}

    // One emit's deliveries; `receipt` goes out with the last of them.
    void add(std::vector<Delivery> deliveries, std::optional<util::OnceCallback> receipt = std::nullopt);
    // `then` goes with the batch holding what waits now, or runs at once when nothing does.
    void after_waiting(std::function<void()> then);
    bool empty() const { return waiting_.empty(); }
    // The oldest deliveries whose payloads together stay within the bounds (always at
    // least one), in the order they were added.
    DeliveryBatch take();
    // Everything waiting is dropped; its receipts settle and what waited for it runs.
    void clear();

private:
    struct Waiting {
        Delivery delivery;
        std::optional<util::OnceCallback> receipt;
        std::vector<std::function<void()>> after_sent;
    };
    std::deque<Waiting> waiting_;
    std::size_t max_payload_bytes_;
    std::size_t max_own_paced_bytes_;
};

}  // namespace quellorn::host
