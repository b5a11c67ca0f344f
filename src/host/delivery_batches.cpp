/*
 * Queues deliveries and cuts batches off the front. Receipts and follow-up callbacks ride on the
 * last delivery they wait for, so take() releases them with that delivery's batch.
 */
#include "host/delivery_batches.hpp"

#include <utility>

namespace quellorn::host {

void DeliveryBatches::add(std::vector<Delivery> deliveries, std::optional<util::OnceCallback> receipt) {
    if (deliveries.empty()) return;
    for (auto& d : deliveries) waiting_.push_back({std::move(d), std::nullopt, {}});
    waiting_.back().receipt = std::move(receipt);
}

void DeliveryBatches::after_waiting(std::function<void()> then) {
    if (waiting_.empty()) return then();
    waiting_.back().after_sent.push_back(std::move(then));
}

DeliveryBatch DeliveryBatches::take() {
    DeliveryBatch batch;
    std::size_t bytes = 0;
    std::size_t own_paced_bytes = 0;
    while (!waiting_.empty()) {
        Waiting& next = waiting_.front();
        const std::size_t size = next.delivery.payload_json.size();
        const bool own_paced = next.delivery.own_paced;
        std::size_t& counted = own_paced ? own_paced_bytes : bytes;
        const std::size_t bound = own_paced ? max_own_paced_bytes_ : max_payload_bytes_;
        // The first delivery to overflow its kind's bound ends the batch, which keeps the order.
        // With a bound of 10, sizes 6, 3 and 4 send 9 and leave the 4; a 20 at the front still
        // goes.
        if (!batch.deliveries.empty() && counted + size > bound) break;
        counted += size;
        batch.deliveries.push_back(std::move(next.delivery));
        if (next.receipt) batch.receipts.push_back(std::move(*next.receipt));
        for (auto& then : next.after_sent) batch.after_sent.push_back(std::move(then));
        waiting_.pop_front();
    }
    return batch;
}

void DeliveryBatches::clear() {
    // Moved out first, so callbacks run against an already empty queue and may safely add to it.
    std::vector<std::function<void()>> after;
    for (auto& w : waiting_)
        for (auto& then : w.after_sent) after.push_back(std::move(then));
    waiting_.clear();
    for (auto& then : after) then();
}

}  // namespace quellorn::host
