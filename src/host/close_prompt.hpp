// Puts a window-close request to the page (see CloseQuestion) through the
// function the bridge script gives it, and closes the window when the page lets
// it, fails, or stays silent for kCloseAnswerTime. Main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>

#include "host/close_question.hpp"
#include "host/glib_handles.hpp"

namespace quellorn::host {

class ClosePrompt {
public:
    // `view` must outlive the prompt; `close_now` ends the program.
    ClosePrompt(WebKitWebView* view, std::function<void()> close_now);
    ~ClosePrompt();
    ClosePrompt(const ClosePrompt&) = delete;
    ClosePrompt& operator=(const ClosePrompt&) = delete;

    void request();

private:
    struct Pending;
    void follow(CloseQuestion::Step step);
    static void on_answer(GObject* view, GAsyncResult* result, gpointer pending);

    WebKitWebView* view_;
    std::function<void()> close_now_;
    CloseQuestion question_;
    // The question in flight: its evaluation is cancelled and its answer ignored
    // once it has timed out or the prompt has gone.
    std::shared_ptr<Pending> pending_;
    SourceId timer_;
};

}  // namespace quellorn::host
