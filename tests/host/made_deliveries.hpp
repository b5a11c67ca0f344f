// Deliveries made up for the tests of the host's event scripts: one per handler number,
// of a chosen payload size, and the handler numbers a batch holds, in order.
#pragma once

#include "host/delivery_batches.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quellorn::host::made {

inline Delivery of_size(std::uint64_t handler, std::size_t bytes) { return Delivery{handler, 1, "e", std::string(bytes, 'x')}; }
// To a handler that paces the stream itself.
inline Delivery own_paced(std::uint64_t handler, std::size_t bytes) {
    return Delivery{handler, 1, "e", std::string(bytes, 'x'), true};
}

inline std::vector<std::uint64_t> handlers(const DeliveryBatch& batch) {
    std::vector<std::uint64_t> out;
    for (const auto& d : batch.deliveries) out.push_back(d.handler);
    return out;
}

}  // namespace quellorn::host::made
