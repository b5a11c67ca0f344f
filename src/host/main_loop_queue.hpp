// Hands work from any thread to the GLib main loop, in the order it was posted.
// Replies and events come from the serial executor and the async runtime while
// the window and the web view may only be touched on the main thread.
#pragma once

#include <glib.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace quellorn::host {

class MainLoopQueue : public std::enable_shared_from_this<MainLoopQueue> {
public:
    // How long one turn of the loop may run tasks before the loop's other sources get theirs.
    static constexpr std::chrono::microseconds kTurnBudget{4000};
    // Below GTK's drawing and WebKit's own message dispatch (both G_PRIORITY_HIGH_IDLE and
    // a little more): a queue that runs above them keeps the window from showing the page's
    // frames, and so the page from drawing its next one, for as long as tasks keep coming.
    static constexpr int kPriority = G_PRIORITY_DEFAULT_IDLE;

    // `context` is the main context the tasks run on (owned by the caller, which
    // keeps it alive as long as the queue).
    static std::shared_ptr<MainLoopQueue> create(GMainContext* context);

    MainLoopQueue(const MainLoopQueue&) = delete;
    MainLoopQueue& operator=(const MainLoopQueue&) = delete;

    // Runs `task` on a later turn of the main loop, after every task posted before
    // it; never inside this call, even on the main thread. Returns false (and drops
    // the task) once the queue is closed.
    bool post(std::function<void()> task);

    // The loop is ending: tasks that have not run are dropped and later posts are
    // refused. Call on the main thread.
    void close();

    bool closed() const;

private:
    explicit MainLoopQueue(GMainContext* context) : context_(context) {}
    static gboolean on_idle(gpointer data);
    // Runs tasks for one turn; false once none is left and the wake-up is spent.
    bool drain();

    GMainContext* context_;
    mutable std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    // Taken from `tasks_` on the main thread and not run yet: they go before anything in `tasks_`.
    std::deque<std::function<void()>> taken_;
    bool scheduled_ = false;
    bool closed_ = false;
};

}  // namespace quellorn::host
