// Sends events to the page's listeners. Main thread only: emits from other
// threads arrive through the MainLoopQueue.
//
// Deliveries are collected and sent as one script, so a burst of terminal output
// costs one call into the web view, not one per line. While the page runs a couple of
// such scripts the next waits, gathering what comes meanwhile; a script holds a bounded
// amount; and a page that has not drawn the frame it asked for holds the next script
// back until it has: a page sent a script every turn of the main loop, or one holding a
// second's events, runs them one after another and draws no frame for seconds.
#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/script_queue.hpp"
#include "host/listener_registry.hpp"
#include "host/main_loop_queue.hpp"
#include "util/once_callback.hpp"

namespace quellorn::host {

class EventHub {
public:
    // `view` and `queue` must outlive the hub; the queue is closed before the hub
    // goes away, which is what keeps its scheduled sends from running late.
    EventHub(WebKitWebView* view, std::shared_ptr<MainLoopQueue> queue);

    // `taken_in` runs once the page has run the listeners' callbacks (the script
    // carrying them has finished, and the page let the next one come), or at once
    // when nobody listens; also when the delivery is dropped on the way (the page
    // replaced, the hub gone).
    void emit(std::string_view event, std::string payload_json, const EventTarget& target,
              util::OnceCallback taken_in = {});
    // `own_paced`: the handler paces the stream itself (see ListenerRegistry).
    std::uint64_t listen(std::string event, EventTarget heard_from, std::uint64_t handler, bool own_paced = false);
    bool unlisten(std::string_view event, std::uint64_t event_id);

    // Runs `reply` once the events emitted before now have been handed to the page
    // (at once when none wait), so that an event sent before a reply reaches the page
    // before it, without sending a backlog of events all at once.
    void after_events(std::function<void()> reply);

    // A new document replaced the page: its callbacks and undelivered events are gone.
    void page_replaced();

private:
    // Sends the next scripts on a later turn, as many as may run in the page.
    void schedule_send();
    void send(ScriptQueue::Script script);
    void script_ran(std::uint64_t script);

    // Payload bytes in one script: a few hundred search hits, a frame's work or so.
    static constexpr std::size_t kScriptPayloadBytes = 128 * 1024;
    // Payload bytes of own-paced deliveries in one script: the page takes a megabyte of a
    // terminal's output in a millisecond or two, and two such scripts keep its emulator
    // fed for longer than their round trip through a page that is busy parsing takes.
    static constexpr std::size_t kOwnPacedScriptBytes = 1024 * 1024;
    // Scripts running in the page or on their way: while it runs one the next is at hand.
    static constexpr std::size_t kScriptsInFlight = 2;

    WebKitWebView* view_;
    std::shared_ptr<MainLoopQueue> queue_;
    ListenerRegistry registry_;
    ScriptQueue scripts_{kScriptPayloadBytes, kOwnPacedScriptBytes, kScriptsInFlight};
    bool send_scheduled_ = false;
};

}  // namespace quellorn::host
