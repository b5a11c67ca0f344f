// Events go to the page as scripts, a bounded number of them running at a time, and a
// reply to the page waits for the events emitted before it without pushing them all out.
#include "host/script_queue.hpp"

#include <gtest/gtest.h>

#include "made_deliveries.hpp"

#include <string>
#include <vector>

namespace quellorn::host {
namespace {

using made::handlers;
using made::of_size;

TEST(ScriptQueue, NoMoreThanTheLimitRunAtOnceAndEachRunScriptMakesRoomForTheNext) {
    ScriptQueue queue(100, 2);
    for (std::uint64_t i = 0; i < 4; ++i) queue.add({of_size(i, 100)});
    auto first = queue.next();
    auto second = queue.next();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(handlers(first->batch), std::vector<std::uint64_t>{0});
    EXPECT_EQ(handlers(second->batch), std::vector<std::uint64_t>{1});
    EXPECT_FALSE(queue.ready());
    EXPECT_FALSE(queue.next()) << "a third script went out while two were running";

    // The page finishes them in any order; each one finished lets one more go.
    queue.ran(second->id);
    auto third = queue.next();
    ASSERT_TRUE(third);
    EXPECT_EQ(handlers(third->batch), std::vector<std::uint64_t>{2});
    EXPECT_FALSE(queue.next());
    queue.ran(second->id);  // told twice: counted once
    EXPECT_FALSE(queue.next());
    queue.ran(first->id);
    auto fourth = queue.next();
    ASSERT_TRUE(fourth);
    EXPECT_EQ(handlers(fourth->batch), std::vector<std::uint64_t>{3});
    EXPECT_FALSE(queue.next()) << "nothing waits";
    EXPECT_EQ(queue.in_flight(), 2u);
}

TEST(ScriptQueue, AReplyGoesOnceTheEventsBeforeItAreHandedOutAndNotBefore) {
    std::vector<std::string> order;
    ScriptQueue queue(100, 1);
    auto note = [&order](std::string what) { return [&order, what] { order.push_back(what); }; };

    queue.after_waiting(note("reply with nothing waiting"));
    EXPECT_EQ(order, std::vector<std::string>{"reply with nothing waiting"});
    order.clear();

    for (std::uint64_t i = 0; i < 3; ++i) queue.add({of_size(i, 100)});
    queue.after_waiting(note("first reply"));
    queue.add({of_size(3, 100)});
    queue.after_waiting(note("second reply"));
    EXPECT_TRUE(order.empty()) << "a reply went ahead of the events emitted before it";

    // Each script is taken while the one before it runs no more; a reply rides with
    // the script holding the last event that was emitted before it.
    std::vector<std::vector<std::string>> seen;
    while (auto script = queue.next()) {
        std::vector<std::string> with;
        for (auto& then : script->batch.after_sent) {
            then();
            with.push_back(order.back());
        }
        seen.push_back(with);
        queue.ran(script->id);
    }
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{}, {}, {"first reply"}, {"second reply"}}));
}

TEST(ScriptQueue, ANewPageDropsWhatWaitsLetsItsRepliesGoAndWaitsForNoOldScript) {
    std::vector<std::string> order;
    bool receipt_settled = false;
    ScriptQueue queue(100, 1);
    queue.add({of_size(0, 10)});
    auto old_script = queue.next();
    ASSERT_TRUE(old_script);
    queue.add({of_size(1, 10)}, util::OnceCallback([&] { receipt_settled = true; }));
    queue.after_waiting([&] { order.push_back("reply"); });
    EXPECT_FALSE(queue.next());

    queue.forget();
    EXPECT_EQ(order, std::vector<std::string>{"reply"});
    EXPECT_TRUE(receipt_settled);
    EXPECT_TRUE(queue.empty());
    queue.add({of_size(2, 10)});
    auto fresh = queue.next();
    ASSERT_TRUE(fresh) << "the replaced page's script still held the queue";
    queue.ran(old_script->id);  // the old page's script settling late changes nothing
    EXPECT_EQ(queue.in_flight(), 1u);
}

}  // namespace
}  // namespace quellorn::host
