// The page's end of the command bridge inside the host: takes each call the
// bridge script posts, keeps WebKit's reply object until the call is answered,
// and turns answers from any thread into replies on the main thread.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "runtime/command_call.hpp"
#include "host/glib_handles.hpp"
#include "host/main_loop_queue.hpp"

namespace quellorn::host {

// One call as the bridge script sent it: the command's name and its arguments
// (JSON text, or Base64 of raw bytes, as `kind` says).
struct BridgeCall {
    std::string name;
    std::string kind;
    std::string body;
};

class CommandBridge {
public:
    using CallId = std::uint64_t;
    // Receives each accepted call with the channel that answers it.
    using Handler = std::function<void(CallId, BridgeCall, runtime::ReplyChannel)>;

    // Runs a reply once the events emitted before it have gone to the page.
    using AfterEvents = std::function<void(std::function<void()> reply)>;

    // Listens on `content`'s message handler for calls from `view`. Each answer goes
    // out through `after_events`, on the main thread. `queue` must be closed
    // before the bridge is destroyed. With `answer_probe`, calls of kBridgeProbeName
    // are answered at once in the message handler.
    CommandBridge(WebKitUserContentManager* content, WebKitWebView* view, std::shared_ptr<MainLoopQueue> queue,
                  AfterEvents after_events, bool answer_probe = false);
    ~CommandBridge();
    CommandBridge(const CommandBridge&) = delete;
    CommandBridge& operator=(const CommandBridge&) = delete;

    // From now on calls go to `handler`; calls that arrived before (while setup
    // ran) go first, in their order.
    void open(Handler handler);

    // Answers the call `id` now with a reply envelope; nothing when it was answered.
    void answer(CallId id, std::string envelope);

private:
    struct Pending {
        WebKitScriptMessageReply* reply;
        GObjectPtr<JSCContext> context;
    };

    static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                               gpointer self);
    void receive(JSCValue* message, WebKitScriptMessageReply* reply);
    runtime::ReplyChannel channel_for(CallId id);

    WebKitUserContentManager* content_;
    WebKitWebView* view_;
    std::shared_ptr<MainLoopQueue> queue_;
    AfterEvents after_events_;
    const bool answer_probe_;
    Handler handler_;
    std::unordered_map<CallId, Pending> pending_;
    std::deque<std::pair<CallId, BridgeCall>> early_;
    CallId next_id_ = 1;
};

}  // namespace quellorn::host
