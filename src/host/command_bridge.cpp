#include "host/command_bridge.hpp"

#include <atomic>
#include <optional>
#include <utility>

#include "host/asset_scheme.hpp"
#include "host/bridge_protocol.hpp"
#include "host/bridge_script.hpp"

namespace quellorn::host {
namespace {

// Lives inside the reply channel's sink. When the channel is destroyed without
// an answer (a command dropped it), the page's promise is rejected instead of
// waiting forever.
struct ReplyTicket {
    CommandBridge* bridge;
    CommandBridge::CallId id;
    std::shared_ptr<MainLoopQueue> queue;
    std::atomic<bool> answered{false};

    ~ReplyTicket() {
        if (answered) return;
        queue->post([bridge = bridge, id = id] {
            bridge->answer(id, encode_failure_text("the command ended without an answer"));
        });
    }
};

std::optional<std::string> string_at(JSCValue* array, guint index) {
    auto item = adopt(jsc_value_object_get_property_at_index(array, index));
    if (!item || !jsc_value_is_string(item.get())) return std::nullopt;
    GCharPtr text(jsc_value_to_string(item.get()));
    return std::string(text.get());
}

// The bridge script sends [name, kind, body], all strings.
std::optional<BridgeCall> read_call(JSCValue* message) {
    if (!jsc_value_is_array(message)) return std::nullopt;
    auto name = string_at(message, 0);
    auto kind = string_at(message, 1);
    auto body = string_at(message, 2);
    if (!name || !kind || !body) return std::nullopt;
    return BridgeCall{std::move(*name), std::move(*kind), std::move(*body)};
}

void reply_now(JSCValue* message, WebKitScriptMessageReply* reply, const std::string& envelope) {
    auto value = adopt(jsc_value_new_string(jsc_value_get_context(message), envelope.c_str()));
    webkit_script_message_reply_return_value(reply, value.get());
}

}  // namespace

CommandBridge::CommandBridge(WebKitUserContentManager* content, WebKitWebView* view,
                             std::shared_ptr<MainLoopQueue> queue, AfterEvents after_events,
                             bool answer_probe)
    : content_(content),
      view_(view),
      queue_(std::move(queue)),
      after_events_(std::move(after_events)),
      answer_probe_(answer_probe) {
    const std::string signal = std::string("script-message-with-reply-received::") + kMessageHandlerName;
    g_signal_connect(content_, signal.c_str(), G_CALLBACK(&CommandBridge::on_message), this);
}

CommandBridge::~CommandBridge() {
    g_signal_handlers_disconnect_by_data(content_, this);
    // Unanswered calls: WebKit answers them with undefined, which the page's
    // script turns into a rejection.
    for (auto& [id, pending] : pending_) webkit_script_message_reply_unref(pending.reply);
}

gboolean CommandBridge::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                   gpointer self) {
    static_cast<CommandBridge*>(self)->receive(message, reply);
    return TRUE;
}

void CommandBridge::receive(JSCValue* message, WebKitScriptMessageReply* reply) {
    // The handler is reachable only from our script world in the top frame; what
    // is left to check is that the top frame still shows our own page.
    const char* uri = webkit_web_view_get_uri(view_);
    if (uri == nullptr || !is_asset_url(uri)) {
        reply_now(message, reply, encode_failure_text("the command bridge serves only the program's own page"));
        return;
    }
    auto call = read_call(message);
    if (!call) {
        reply_now(message, reply, encode_failure_text("malformed command bridge message"));
        return;
    }
    if (answer_probe_ && call->name == kBridgeProbeName) {
        reply_now(message, reply, "1null");
        return;
    }
    const CallId id = next_id_++;
    pending_.emplace(id, Pending{webkit_script_message_reply_ref(reply), retain(jsc_value_get_context(message))});
    if (!handler_) {
        early_.emplace_back(id, std::move(*call));
        return;
    }
    handler_(id, std::move(*call), channel_for(id));
}

void CommandBridge::open(Handler handler) {
    handler_ = std::move(handler);
    while (!early_.empty()) {
        auto [id, call] = std::move(early_.front());
        early_.pop_front();
        handler_(id, std::move(call), channel_for(id));
    }
}

runtime::ReplyChannel CommandBridge::channel_for(CallId id) {
    auto ticket = std::make_shared<ReplyTicket>(this, id, queue_);
    return runtime::ReplyChannel([ticket](runtime::Reply reply) {
        ticket->answered = true;
        // Written on the answering thread; only the hand-over to WebKit needs the main loop.
        std::string envelope = encode_reply(reply);
        ticket->queue->post([bridge = ticket->bridge, id = ticket->id, envelope = std::move(envelope)]() mutable {
            bridge->answer(id, std::move(envelope));
        });
    });
}

void CommandBridge::answer(CallId id, std::string envelope) {
    auto it = pending_.find(id);
    if (it == pending_.end()) return;
    // A reply dropped before it went out (the program ending) is answered by WebKit
    // with undefined once let go, which the page turns into a rejection.
    std::shared_ptr<Pending> held(new Pending(std::move(it->second)), [](Pending* pending) {
        webkit_script_message_reply_unref(pending->reply);
        delete pending;
    });
    pending_.erase(it);
    auto reply = [held, envelope = std::move(envelope)] {
        auto value = adopt(jsc_value_new_string(held->context.get(), envelope.c_str()));
        webkit_script_message_reply_return_value(held->reply, value.get());
    };
    if (after_events_) after_events_(std::move(reply));
    else reply();
}

}  // namespace quellorn::host
