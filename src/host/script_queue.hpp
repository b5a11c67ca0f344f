// The order and pace in which waiting events go to the page as scripts. A script
// goes out while fewer than a few sent before it are still running in the page, so
// the page always has the next one at hand when it finishes one (a round trip to the
// host per script would leave it idle between them) and yet never gets a pile of
// scripts to run one after another without drawing a frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "host/delivery_batches.hpp"

namespace quellorn::host {

class ScriptQueue {
public:
    ScriptQueue(std::size_t max_payload_bytes, std::size_t max_in_flight)
        : waiting_(max_payload_bytes), max_in_flight_(max_in_flight) {}
    // Own-paced deliveries bounded apart (see DeliveryBatches).
    ScriptQueue(std::size_t max_payload_bytes, std::size_t max_own_paced_bytes, std::size_t max_in_flight)
        : waiting_(max_payload_bytes, max_own_paced_bytes), max_in_flight_(max_in_flight) {}

    void add(std::vector<Delivery> deliveries, std::optional<util::OnceCallback> receipt = std::nullopt) {
        waiting_.add(std::move(deliveries), std::move(receipt));
    }
    // `then` runs once everything waiting now has been handed out, or at once when
    // nothing waits: a reply to the page goes after the events sent before it.
    void after_waiting(std::function<void()> then) { waiting_.after_waiting(std::move(then)); }

    struct Script {
        std::uint64_t id = 0;
        DeliveryBatch batch;
    };
    // True when next() hands out a script.
    bool ready() const { return !waiting_.empty() && in_flight_.size() < max_in_flight_; }
    // The next script, counted as running in the page until ran(id).
    std::optional<Script> next();
    // The page has run `script` (or it never reached the page).
    void ran(std::uint64_t script);
    // A new page: nothing waiting or sent to the old one is kept or waited for.
    void forget();

    std::size_t in_flight() const { return in_flight_.size(); }
    bool empty() const { return waiting_.empty(); }

private:
    DeliveryBatches waiting_;
    std::size_t max_in_flight_;
    std::vector<std::uint64_t> in_flight_;
    std::uint64_t last_id_ = 0;
};

}  // namespace quellorn::host
