/*
 * Carries out the steps CloseQuestion decides on. A request, the timer and the script's answer
 * each feed question_ and hand the returned step to follow(), which starts the evaluation and
 * timer or tears both down. A shared Pending links one evaluation to the prompt, and clearing its
 * back pointer cuts off a late callback, so the prompt may be destroyed while WebKit still owes an
 * answer.
 */
#include "host/close_prompt.hpp"

#include <string_view>

#include "host/asset_scheme.hpp"

namespace quellorn::host {

namespace {

// The page's answer: true keeps the window open. The bridge script defines the
// function before any of the page's own scripts run.
constexpr std::string_view kAskScript =
    "(() => { const api = window.__QUELLORN__; return !!(api && api.__closeRequested && api.__closeRequested()); })()";

}  // namespace

// Held by both the prompt and the running evaluation, so the callback can still read `prompt`
// after the ClosePrompt is gone.
struct ClosePrompt::Pending {
    ClosePrompt* prompt;  // null once the answer no longer matters
    GObjectPtr<GCancellable> cancellable;
};

ClosePrompt::ClosePrompt(WebKitWebView* view, std::function<void()> close_now)
    : view_(view), close_now_(std::move(close_now)) {}

ClosePrompt::~ClosePrompt() {
    if (pending_) {
        pending_->prompt = nullptr;
        g_cancellable_cancel(pending_->cancellable.get());
    }
}

// A view with no URI, or one showing another document, counts as a page that cannot be asked, so
// the window closes without a script or timer.
void ClosePrompt::request() {
    const char* uri = webkit_web_view_get_uri(view_);
    follow(question_.requested(uri != nullptr && is_asset_url(uri)));
}

void ClosePrompt::follow(CloseQuestion::Step step) {
    using enum CloseQuestion::Step;
    switch (step) {
        case Wait: return;
        case AskPage: {
            pending_ = std::make_shared<Pending>(Pending{this, adopt(g_cancellable_new())});
            // The callback holds its own reference to the question it answers.
            auto* held = new std::shared_ptr<Pending>(pending_);
            webkit_web_view_evaluate_javascript(view_, kAskScript.data(), static_cast<gssize>(kAskScript.size()),
                                                nullptr, nullptr, pending_->cancellable.get(), &ClosePrompt::on_answer,
                                                held);
            timer_ = SourceId(g_timeout_add(static_cast<guint>(kCloseAnswerTime.count()), [](gpointer self) -> gboolean {
                auto* prompt = static_cast<ClosePrompt*>(self);
                // Returning G_SOURCE_REMOVE ends this source, so the handle gives up its id before
                // follow() resets timer_.
                prompt->timer_.release();
                prompt->follow(prompt->question_.timed_out());
                return G_SOURCE_REMOVE;
            }, this));
            return;
        }
        case KeepOpen:
        case Close:
            timer_.reset();
            if (pending_) {
                pending_->prompt = nullptr;
                g_cancellable_cancel(pending_->cancellable.get());
                pending_.reset();
            }
            if (step == Close) close_now_();
            return;
    }
}

void ClosePrompt::on_answer(GObject* view, GAsyncResult* result, gpointer data) {
    // Takes back the heap-held reference, so it is freed on every return path, a cancelled
    // evaluation included.
    std::unique_ptr<std::shared_ptr<Pending>> held(static_cast<std::shared_ptr<Pending>*>(data));
    GError* raw_error = nullptr;
    auto value = adopt(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &raw_error));
    GErrorPtr error(raw_error);
    ClosePrompt* prompt = (*held)->prompt;
    if (prompt == nullptr) return;  // timed out, or the prompt is gone
    // Stays empty when the script threw or gave something other than a boolean, and an empty
    // answer closes the window.
    std::optional<bool> keep_open;
    if (value && jsc_value_is_boolean(value.get())) keep_open = jsc_value_to_boolean(value.get()) != FALSE;
    prompt->follow(prompt->question_.answered(keep_open));
}

}  // namespace quellorn::host
