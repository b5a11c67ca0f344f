/*
 * Tests the registry that connects the page's listeners with emitted events. A call to listen
 * gives back a new event id and whatever was held for that name, emit returns one delivery per
 * matching listener, and unlisten ends a subscription by name and id. Deep links that nobody hears
 * are held for the first listener, while an unheard fs:change is dropped. Forgetting the page
 * removes the listeners but keeps held events, and later ids go on rising.
 */
#include "host/listener_registry.hpp"

#include <gtest/gtest.h>

namespace quellorn::host {
namespace {

// As a listener's target this hears events sent to one window as well as broadcasts; as an
// emission's target it reaches listeners bound to different windows.
const EventTarget kAny{};
const EventTarget kMain{"main"};

TEST(ListenerRegistry, EveryEventNameReachesExactlyItsListeners) {
    ListenerRegistry registry;
    const std::vector<std::string> names{"memory.subprocess.failed", "deep-link://new-url", "pty:data:4f1c-9a",
                                         "rg:hit:search-1", "fs:change", "git:clone:progress", "editor:open-at"};
    std::vector<std::uint64_t> ids;
    // Handler numbers start at 100 to stay apart from the index: the third name must come back
    // with handler 102 and its own id from this list.
    for (std::size_t i = 0; i < names.size(); ++i) ids.push_back(registry.listen(names[i], kAny, 100 + i).event_id);

    for (std::size_t i = 0; i < names.size(); ++i) {
        auto deliveries = registry.emit(names[i], "{\"i\":1}", kAny);
        // Asserted rather than expected, because the next line reads the first element.
        ASSERT_EQ(deliveries.size(), 1u) << names[i];
        EXPECT_EQ(deliveries[0], (Delivery{100 + i, ids[i], names[i], "{\"i\":1}"}));
    }
    // Names are matched whole: no prefix, no case folding.
    EXPECT_TRUE(registry.emit("pty:data:", "1", kAny).empty());
    EXPECT_TRUE(registry.emit("FS:CHANGE", "1", kAny).empty());
    EXPECT_TRUE(registry.emit("fs:change:extra", "1", kAny).empty());
}

TEST(ListenerRegistry, SeveralListenersOfOneNameHearInSubscriptionOrderUntilUnlistened) {
    ListenerRegistry registry;
    auto first = registry.listen("fs:change", kAny, 1).event_id;
    auto second = registry.listen("fs:change", kAny, 2).event_id;
    auto deliveries = registry.emit("fs:change", "null", kAny);
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[0].handler, 1u);
    EXPECT_EQ(deliveries[1].handler, 2u);
    EXPECT_NE(first, second);

    // Name and id must both match. The refused call leaves the subscription in place, which is why
    // the next one can still succeed.
    EXPECT_FALSE(registry.unlisten("other", first));  // the id belongs to another name
    EXPECT_TRUE(registry.unlisten("fs:change", first));
    EXPECT_FALSE(registry.unlisten("fs:change", first));  // once only
    deliveries = registry.emit("fs:change", "null", kAny);
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].handler, 2u);
}

TEST(ListenerRegistry, WindowListenersHearBroadcastsAndTheirOwnWindowOnly) {
    ListenerRegistry registry;
    registry.listen("window://resized", kMain, 1);
    registry.listen("window://resized", EventTarget{"other"}, 2);
    registry.listen("window://resized", kAny, 3);

    // Reduces deliveries to their handler numbers, so one comparison covers who hears the event
    // and in what order.
    auto handlers = [](const std::vector<Delivery>& ds) {
        std::vector<std::uint64_t> hs;
        for (const auto& d : ds) hs.push_back(d.handler);
        return hs;
    };
    // Handler 2 is bound to "other" and is passed over here, while 3 is bound to no window and
    // hears it. The broadcast below reaches all three.
    EXPECT_EQ(handlers(registry.emit("window://resized", "null", kMain)), (std::vector<std::uint64_t>{1, 3}));
    EXPECT_EQ(handlers(registry.emit("window://resized", "null", kAny)), (std::vector<std::uint64_t>{1, 2, 3}));
}

TEST(ListenerRegistry, DeepLinksWaitForTheFirstListenerAndArriveInOrder) {
    ListenerRegistry registry;
    EXPECT_TRUE(registry.emit("deep-link://new-url", R"(["quellorn://a"])", kAny).empty());
    EXPECT_TRUE(registry.emit("fs:change", "1", kAny).empty());  // not a held kind: dropped
    EXPECT_TRUE(registry.emit("deep-link://new-url", R"(["quellorn://b","quellorn://c"])", kAny).empty());
    // Held events are counted per emission, not per link: the second one carries two links and
    // stays a single entry.
    EXPECT_EQ(registry.held_count(), 2u);

    // A page reload before anyone listened keeps them.
    registry.forget_page();
    registry.listen("fs:change", kAny, 5);  // another name takes nothing
    EXPECT_EQ(registry.held_count(), 2u);

    // Held events come back in the result of listen, not through emit, so the caller has to
    // deliver them from there. They take the handler and event id of this new subscription, since
    // none existed when they were emitted.
    auto subscribed = registry.listen("deep-link://new-url", kAny, 9);
    ASSERT_EQ(subscribed.held.size(), 2u);
    EXPECT_EQ(subscribed.held[0],
              (Delivery{9, subscribed.event_id, "deep-link://new-url", R"(["quellorn://a"])"}));
    EXPECT_EQ(subscribed.held[1].payload_json, R"(["quellorn://b","quellorn://c"])");
    EXPECT_EQ(registry.held_count(), 0u);

    // Delivered once: a second listener gets only what comes later.
    EXPECT_TRUE(registry.listen("deep-link://new-url", kAny, 10).held.empty());
    // Handlers 9 and 10 each get this one, and as it was heard, nothing is held.
    EXPECT_EQ(registry.emit("deep-link://new-url", R"(["quellorn://d"])", kAny).size(), 2u);
    EXPECT_EQ(registry.held_count(), 0u);
}

TEST(ListenerRegistry, DeliveriesToAHandlerThatPacesItsStreamSaySo) {
    ListenerRegistry registry;
    registry.emit("deep-link://new-url", R"(["quellorn://a"])", kAny);
    // The last argument marks the handler as pacing its own stream, and the mark has to reach held
    // deliveries as well as direct ones.
    const auto held = registry.listen("deep-link://new-url", kAny, 1, true).held;
    ASSERT_EQ(held.size(), 1u);
    EXPECT_TRUE(held[0].own_paced) << "a held event handed to an own-paced listener";

    registry.listen("pty:data:7", kAny, 2, true);
    registry.listen("pty:data:7", kAny, 3);
    const auto deliveries = registry.emit("pty:data:7", R"("ls\r\n")", kAny);
    ASSERT_EQ(deliveries.size(), 2u);
    // The mark belongs to the listener, not the event: the same payload goes out marked for
    // handler 2 and unmarked for handler 3.
    EXPECT_EQ(deliveries[0], (Delivery{2, deliveries[0].event_id, "pty:data:7", R"("ls\r\n")", true}));
    EXPECT_FALSE(deliveries[1].own_paced) << "the same event to another listener";
}

TEST(ListenerRegistry, ANewPageStartsWithoutListenersAndNeverReusesAnId) {
    ListenerRegistry registry;
    const auto old_id = registry.listen("fs:change", kAny, 1).event_id;
    registry.forget_page();
    EXPECT_EQ(registry.listener_count(), 0u);
    EXPECT_TRUE(registry.emit("fs:change", "1", kAny).empty());

    // Name and handler number are the same as before the reload, so only the id tells the two
    // subscriptions apart.
    const auto new_id = registry.listen("fs:change", kAny, 1).event_id;
    EXPECT_GT(new_id, old_id);
    // A late unlisten of the old page cannot end the new page's subscription.
    EXPECT_FALSE(registry.unlisten("fs:change", old_id));
    // The refused unlisten must leave the new subscription hearing events.
    EXPECT_EQ(registry.emit("fs:change", "1", kAny).size(), 1u);
    // Deep links emitted while the new page has not subscribed to them are held again.
    registry.emit("deep-link://new-url", "[]", kAny);
    // Holding goes by the event name, so even an empty list of links is kept.
    EXPECT_EQ(registry.held_count(), 1u);
}

}  // namespace
}  // namespace quellorn::host
