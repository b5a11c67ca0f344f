// Events on their way to the page are cut into scripts of a bounded size, in the order
// they came, each emit's receipt going with its last delivery.
#include "host/delivery_batches.hpp"

#include <gtest/gtest.h>

#include "made_deliveries.hpp"

#include <string>
#include <vector>

namespace quellorn::host {
namespace {

using made::handlers;
using made::of_size;

TEST(DeliveryBatches, BatchesStayWithinTheBoundInArrivalOrderAndAnOversizedOneGoesAlone) {
    struct Case {
        const char* what;
        std::vector<std::size_t> sizes;
        std::vector<std::vector<std::uint64_t>> batches;  // handler numbers are the positions
    };
    const std::vector<Case> cases{
        {"all fit", {10, 20, 30}, {{0, 1, 2}}},
        {"exactly the bound", {40, 60, 1}, {{0, 1}, {2}}},
        {"cut where the next would pass it", {50, 51, 49, 2}, {{0}, {1, 2}, {3}}},
        {"one larger than the bound goes on its own", {5, 300, 5}, {{0}, {1}, {2}}},
        {"empty payloads", {0, 0, 100, 0}, {{0, 1, 2, 3}}},
    };
    for (const auto& c : cases) {
        DeliveryBatches batches(100);
        for (std::size_t i = 0; i < c.sizes.size(); ++i) batches.add({of_size(i, c.sizes[i])});
        std::vector<std::vector<std::uint64_t>> taken;
        while (!batches.empty()) taken.push_back(handlers(batches.take()));
        EXPECT_EQ(taken, c.batches) << c.what;
    }
}

TEST(DeliveryBatches, AReceiptGoesWithItsEmitsLastDeliveryAndSettlesWhenTheBatchIsDone) {
    std::vector<std::string> settled;
    auto receipt = [&](std::string name) { return util::OnceCallback([&settled, name] { settled.push_back(name); }); };
    DeliveryBatches batches(100);
    batches.add({of_size(0, 60)}, receipt("first"));
    batches.add({of_size(1, 30), of_size(2, 30), of_size(3, 30)}, receipt("second"));  // split over two batches
    batches.add({});  // nobody listening: nothing waits
    {
        DeliveryBatch one = batches.take();
        EXPECT_EQ(handlers(one), (std::vector<std::uint64_t>{0, 1}));
        ASSERT_EQ(one.receipts.size(), 1u);
        EXPECT_TRUE(settled.empty()) << "a receipt settled before its batch had run";
    }
    EXPECT_EQ(settled, std::vector<std::string>{"first"});
    {
        DeliveryBatch two = batches.take();
        EXPECT_EQ(handlers(two), (std::vector<std::uint64_t>{2, 3}));
        EXPECT_EQ(two.receipts.size(), 1u);
    }
    EXPECT_EQ(settled, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(batches.empty());

    // Dropped on the way (the page replaced): the receipts settle all the same.
    batches.add({of_size(4, 10), of_size(5, 10)}, receipt("dropped"));
    batches.clear();
    EXPECT_TRUE(batches.empty());
    EXPECT_EQ(settled.back(), "dropped");
}

}  // namespace
}  // namespace quellorn::host
