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
    pending_.add(std::move(deliveries), std::move(taken_in));
    schedule_send();
}

std::uint64_t EventHub::listen(std::string event, EventTarget heard_from, std::uint64_t handler) {
    auto subscribed = registry_.listen(std::move(event), std::move(heard_from), handler);
    pending_.add(std::move(subscribed.held));
    schedule_send();
    return subscribed.event_id;
}

bool EventHub::unlisten(std::string_view event, std::uint64_t event_id) { return registry_.unlisten(event, event_id); }

void EventHub::schedule_send() {
    if (send_scheduled_ || running_script_ || pending_.empty()) return;
    send_scheduled_ = queue_->post([this] {
        send_scheduled_ = false;
        if (!running_script_ && !pending_.empty()) send(pending_.take());
    });
}

void EventHub::flush() {
    while (!pending_.empty()) send(pending_.take());
}

void EventHub::script_ran(std::uint64_t script) {
    if (running_script_ != script) return;  // one sent since (a reply's flush) is the one to wait for
    running_script_.reset();
    schedule_send();
}

void EventHub::send(DeliveryBatch batch) {
    // Settled when the script has run in the page, or when it is dropped here.
    struct Sent {
        std::vector<util::OnceCallback> receipts;
        std::weak_ptr<MainLoopQueue> queue;
        EventHub* hub;
        std::uint64_t script;
    };
    auto sent = std::make_unique<Sent>(Sent{std::move(batch.receipts), queue_, this, ++scripts_sent_});
    const char* uri = webkit_web_view_get_uri(view_);
    // Callbacks belong to our page; nothing goes to any other document.
    if (uri == nullptr || !is_asset_url(uri)) return;
    const std::string script = delivery_script(batch.deliveries);
    running_script_ = sent->script;
    webkit_web_view_evaluate_javascript(
        view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Sent> settled(static_cast<Sent*>(data));
            if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr))
                g_object_unref(value);
            std::exchange(settled->receipts, {}).clear();
            // The queue is closed before the hub goes away, on this same thread.
            if (auto queue = settled->queue.lock(); queue && !queue->closed()) settled->hub->script_ran(settled->script);
        },
        sent.release());
}

void EventHub::page_replaced() {
    registry_.forget_page();
    pending_.clear();
    running_script_.reset();
}

}  // namespace quellorn::host
