// Sends events to the page's listeners. Main thread only: emits from other
// threads arrive through the MainLoopQueue.
//
// Deliveries are collected and sent as one script per turn of the main loop, so
// a burst of terminal output costs one call into the web view, not one per line.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/listener_registry.hpp"
#include "host/main_loop_queue.hpp"
#include "util/once_callback.hpp"

namespace quellorn::host {

class EventHub {
public:
    // `view` and `queue` must outlive the hub; the queue is closed before the hub
    // goes away, which is what keeps its scheduled flushes from running late.
    EventHub(WebKitWebView* view, std::shared_ptr<MainLoopQueue> queue);

    // `taken_in` runs once the page has run the listeners' callbacks (the script
    // carrying them has finished), or at once when nobody listens; also when the
    // delivery is dropped on the way (the page replaced, the hub gone).
    void emit(std::string_view event, std::string payload_json, const EventTarget& target,
              util::OnceCallback taken_in = {});
    std::uint64_t listen(std::string event, EventTarget heard_from, std::uint64_t handler);
    bool unlisten(std::string_view event, std::uint64_t event_id);

    // Sends what is collected now; replies call this first so that an event sent
    // before a reply reaches the page before it.
    void flush();

    // A new document replaced the page: its callbacks and undelivered events are gone.
    void page_replaced();

private:
    void enqueue(std::vector<Delivery> deliveries);

    WebKitWebView* view_;
    std::shared_ptr<MainLoopQueue> queue_;
    ListenerRegistry registry_;
    std::vector<Delivery> pending_;
    std::vector<util::OnceCallback> pending_receipts_;  // settled when the script of pending_ has run
    bool flush_scheduled_ = false;
};

}  // namespace quellorn::host
