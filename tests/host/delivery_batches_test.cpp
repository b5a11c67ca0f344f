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
using made::own_paced;

TEST(DeliveryBatches, BatchesStayWithinTheBoundInArrivalOrderAndAnOversizedOneGoesAlone) {
    struct Case {
        const char* what;
        std::vector<std::size_t> sizes;
        std::vector<std::vector<std::uint64_t>> batches;  // handler numbers are the positions
    };
    // The bound is 100 and is inclusive: 40 + 60 fills a batch exactly and the 1 starts another.
    // With 50, 51, 49, 2 the first cut comes because 50 + 51 is 101, then 51 + 49 makes 100 and
    // the 2 is left over. An oversized delivery is neither split nor dropped, and empty ones still
    // fit into a full batch.
    const std::vector<Case> cases{
        {"all fit", {10, 20, 30}, {{0, 1, 2}}},
        {"exactly the bound", {40, 60, 1}, {{0, 1}, {2}}},
        {"cut where the next would pass it", {50, 51, 49, 2}, {{0}, {1, 2}, {3}}},
        {"one larger than the bound goes on its own", {5, 300, 5}, {{0}, {1}, {2}}},
        {"empty payloads", {0, 0, 100, 0}, {{0, 1, 2, 3}}},
    };
    for (const auto& c : cases) {
        DeliveryBatches batches(100);
        // The position doubles as the handler number, so the numbers taken out show both the
        // grouping and the order.
        for (std::size_t i = 0; i < c.sizes.size(); ++i) batches.add({of_size(i, c.sizes[i])});
        std::vector<std::vector<std::uint64_t>> taken;
        while (!batches.empty()) taken.push_back(handlers(batches.take()));
        EXPECT_EQ(taken, c.batches) << c.what;
    }
}

TEST(DeliveryBatches, OwnPacedDeliveriesAreBoundedApartFromTheOthersAndMoreWidely) {
    struct Case {
        const char* what;
        std::vector<Delivery> deliveries;
        std::vector<std::vector<std::uint64_t>> batches;
    };
    // The two kinds are summed separately, against 100 and 1000. In the fourth case 60 + 50 passes
    // 100 and forces a cut, although the own-paced 900 + 90 would still fit. In the last case the
    // own-paced 10 would fit in the first batch but stays behind delivery 1, as overtaking it
    // would break the arrival order.
    const std::vector<Case> cases{
        {"own-paced ones far beyond the other bound travel together",
         {own_paced(0, 400), own_paced(1, 400), own_paced(2, 200)}, {{0, 1, 2}}},
        {"cut where the next own-paced one would pass its bound",
         {own_paced(0, 600), own_paced(1, 401), own_paced(2, 10)}, {{0}, {1, 2}}},
        {"one larger than its bound goes on its own", {own_paced(0, 5), own_paced(1, 3000), own_paced(2, 5)},
         {{0}, {1}, {2}}},
        {"the others keep their bound beside them",
         {of_size(0, 60), own_paced(1, 900), of_size(2, 50), own_paced(3, 90)}, {{0, 1}, {2, 3}}},
        {"in arrival order: a cut stops both kinds", {of_size(0, 90), of_size(1, 20), own_paced(2, 10)},
         {{0}, {1, 2}}},
    };
    for (const auto& c : cases) {
        DeliveryBatches batches(100, 1000);
        for (const auto& d : c.deliveries) batches.add({d});
        std::vector<std::vector<std::uint64_t>> taken;
        while (!batches.empty()) taken.push_back(handlers(batches.take()));
        EXPECT_EQ(taken, c.batches) << c.what;
    }
}

TEST(DeliveryBatches, AReceiptGoesWithItsEmitsLastDeliveryAndSettlesWhenTheBatchIsDone) {
    std::vector<std::string> settled;
    // Each receipt writes its name into the list when it settles. It holds the list by reference,
    // so the list is declared before the batches and outlives any receipt still waiting in them.
    auto receipt = [&](std::string name) { return util::OnceCallback([&settled, name] { settled.push_back(name); }); };
    DeliveryBatches batches(100);
    batches.add({of_size(0, 60)}, receipt("first"));
    // 60 + 30 leaves no room for another 30 under 100, so delivery 1 joins the first batch while 2
    // and 3 go into the second. The receipt travels with delivery 3.
    batches.add({of_size(1, 30), of_size(2, 30), of_size(3, 30)}, receipt("second"));  // split over two batches
    batches.add({});  // nobody listening: nothing waits
    {
        // The inner scope matters: nothing calls the receipts here, they settle when the batch is
        // destroyed at the closing brace.
        DeliveryBatch one = batches.take();
        EXPECT_EQ(handlers(one), (std::vector<std::uint64_t>{0, 1}));
        // One receipt only: the second emit has a delivery in this batch, but not its last.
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
    // Also shows that the emit without deliveries left nothing behind to be taken.
    EXPECT_TRUE(batches.empty());

    // Dropped on the way (the page replaced): the receipts settle all the same.
    batches.add({of_size(4, 10), of_size(5, 10)}, receipt("dropped"));
    // Clearing destroys the waiting receipt, which settles it before the call returns, so whoever
    // waits on the emit is not left hanging.
    batches.clear();
    EXPECT_TRUE(batches.empty());
    EXPECT_EQ(settled.back(), "dropped");
}

}  // namespace
}  // namespace quellorn::host
