#include "host/event_hub.hpp"

#include <utility>

#include "host/asset_scheme.hpp"
#include "host/bridge_protocol.hpp"

namespace quellorn::host {

EventHub::EventHub(WebKitWebView* view, std::shared_ptr<MainLoopQueue> queue)
    : view_(view), queue_(std::move(queue)) {}

void EventHub::emit(std::string_view event, std::string payload_json, const EventTarget& target,
                    util::OnceCallback taken_in) {
    if (payload_json.empty()) payload_json = "null";
    auto deliveries = registry_.emit(event, payload_json, target);
    if (deliveries.empty()) return taken_in.run();
    scripts_.add(std::move(deliveries), std::move(taken_in));
    schedule_send();
}

std::uint64_t EventHub::listen(std::string event, EventTarget heard_from, std::uint64_t handler, bool own_paced) {
    auto subscribed = registry_.listen(std::move(event), std::move(heard_from), handler, own_paced);
    scripts_.add(std::move(subscribed.held));
    schedule_send();
    return subscribed.event_id;
}

bool EventHub::unlisten(std::string_view event, std::uint64_t event_id) { return registry_.unlisten(event, event_id); }

void EventHub::schedule_send() {
    if (send_scheduled_ || !scripts_.ready()) return;
    send_scheduled_ = queue_->post([this] {
        send_scheduled_ = false;
        while (auto script = scripts_.next()) send(std::move(*script));
    });
}

void EventHub::after_events(std::function<void()> reply) { scripts_.after_waiting(std::move(reply)); }

void EventHub::script_ran(std::uint64_t script) {
    scripts_.ran(script);
    schedule_send();
}

void EventHub::send(ScriptQueue::Script script) {
    // Settled when the script has run in the page, or when it is dropped here.
    struct Sent {
        std::vector<util::OnceCallback> receipts;
        std::weak_ptr<MainLoopQueue> queue;
        EventHub* hub;
        std::uint64_t script;
    };
    auto sent = std::make_unique<Sent>(Sent{std::move(script.batch.receipts), queue_, this, script.id});
    // Replies that waited for these events go out after them, also when they are dropped.
    struct ThenAfter {
        std::vector<std::function<void()>> calls;
        ~ThenAfter() {
            for (auto& call : calls) call();
        }
    } then_after{std::move(script.batch.after_sent)};
    const char* uri = webkit_web_view_get_uri(view_);
    // Callbacks belong to our page; nothing goes to any other document.
    if (uri == nullptr || !is_asset_url(uri)) {
        scripts_.ran(script.id);
        return;
    }
    // Run as a function so that the page can answer with a promise: the script counts
    // as running until it settles. The events go as its arguments (see delivery_arguments).
    const DeliveryArguments texts = delivery_arguments(script.batch.deliveries);
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&arguments, "{sv}", "index", g_variant_new_string(texts.index.c_str()));
    g_variant_builder_add(&arguments, "{sv}", "payloads", g_variant_new_string(texts.payloads.c_str()));
    // Sunk and dropped here: the call only adds a reference of its own, so a floating
    // one handed to it was never freed (a flood of output grew the program by hundreds
    // of megabytes).
    const std::unique_ptr<GVariant, decltype(&g_variant_unref)> held(
        g_variant_ref_sink(g_variant_builder_end(&arguments)), &g_variant_unref);
    webkit_web_view_call_async_javascript_function(
        view_, kDeliveryBody.data(), static_cast<gssize>(kDeliveryBody.size()), held.get(), nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Sent> settled(static_cast<Sent*>(data));
            if (JSCValue* value =
                    webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr))
                g_object_unref(value);
            std::exchange(settled->receipts, {}).clear();
            // The queue is closed before the hub goes away, on this same thread.
            if (auto queue = settled->queue.lock(); queue && !queue->closed()) settled->hub->script_ran(settled->script);
        },
        sent.release());
}

void EventHub::page_replaced() {
    registry_.forget_page();
    scripts_.forget();
}

}  // namespace quellorn::host
