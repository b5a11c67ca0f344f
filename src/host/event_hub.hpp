// Sends events to the page's listeners. Main thread only: emits from other
// threads arrive through the MainLoopQueue.
//
// Deliveries are collected and sent as one script, so a burst of terminal output
// costs one call into the web view, not one per line. While the page runs one such
// script the next waits, gathering what comes meanwhile, and a script holds a bounded
// amount: a page sent a script every turn of the main loop, or one holding a second's
// events, runs them one after another and draws no frame for seconds.
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/delivery_batches.hpp"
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

    // Sends what is collected now, even while the page runs an earlier script;
    // replies call this first so that an event sent before a reply reaches the page
    // before it.
    void flush();

    // A new document replaced the page: its callbacks and undelivered events are gone.
    void page_replaced();

private:
    // Sends the next script on a later turn, unless the page still runs one.
    void schedule_send();
    void send(DeliveryBatch batch);
    void script_ran(std::uint64_t script);

    // Payload bytes in one script: a few hundred search hits, a frame's work or so.
    static constexpr std::size_t kScriptPayloadBytes = 128 * 1024;

    WebKitWebView* view_;
    std::shared_ptr<MainLoopQueue> queue_;
    ListenerRegistry registry_;
    DeliveryBatches pending_{kScriptPayloadBytes};
    bool send_scheduled_ = false;
    std::uint64_t scripts_sent_ = 0;
    std::optional<std::uint64_t> running_script_;  // sent and not yet run to its end by the page
};

}  // namespace quellorn::host
