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
    pending_receipts_.push_back(std::move(taken_in));
    enqueue(std::move(deliveries));
}

std::uint64_t EventHub::listen(std::string event, EventTarget heard_from, std::uint64_t handler) {
    auto subscribed = registry_.listen(std::move(event), std::move(heard_from), handler);
    enqueue(std::move(subscribed.held));
    return subscribed.event_id;
}

bool EventHub::unlisten(std::string_view event, std::uint64_t event_id) { return registry_.unlisten(event, event_id); }

void EventHub::enqueue(std::vector<Delivery> deliveries) {
    if (deliveries.empty()) return;
    for (auto& d : deliveries) pending_.push_back(std::move(d));
    if (flush_scheduled_) return;
    flush_scheduled_ = queue_->post([this] {
        flush_scheduled_ = false;
        flush();
    });
}

void EventHub::flush() {
    if (pending_.empty()) return;
    std::vector<Delivery> batch;
    batch.swap(pending_);
    // Settled when the script has run in the page, or when it is dropped here.
    auto receipts = std::make_unique<std::vector<util::OnceCallback>>(std::exchange(pending_receipts_, {}));
    const char* uri = webkit_web_view_get_uri(view_);
    // Callbacks belong to our page; nothing goes to any other document.
    if (uri == nullptr || !is_asset_url(uri)) return;
    const std::string script = delivery_script(batch);
    webkit_web_view_evaluate_javascript(
        view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::vector<util::OnceCallback>> settled(static_cast<std::vector<util::OnceCallback>*>(data));
            if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr))
                g_object_unref(value);
        },
        receipts.release());
}

void EventHub::page_replaced() {
    registry_.forget_page();
    pending_.clear();
    pending_receipts_.clear();
}

}  // namespace quellorn::host
