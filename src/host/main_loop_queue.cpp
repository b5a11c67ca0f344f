#include "host/main_loop_queue.hpp"

#include <utility>

namespace quellorn::host {

std::shared_ptr<MainLoopQueue> MainLoopQueue::create(GMainContext* context) {
    return std::shared_ptr<MainLoopQueue>(new MainLoopQueue(context));
}

bool MainLoopQueue::post(std::function<void()> task) {
    bool schedule = false;
    {
        std::lock_guard lock(mutex_);
        if (closed_) return false;
        tasks_.push_back(std::move(task));
        schedule = !std::exchange(scheduled_, true);
    }
    if (schedule) {
        // One idle source runs everything posted until the queue is empty, a turn's
        // budget at a time, so a burst of terminal output costs one wake-up rather than
        // one per event. The source holds only a weak reference: a queue that is gone
        // runs nothing.
        GSource* source = g_idle_source_new();
        g_source_set_priority(source, kPriority);
        g_source_set_callback(source, &MainLoopQueue::on_idle, new std::weak_ptr<MainLoopQueue>(weak_from_this()),
                              [](gpointer data) { delete static_cast<std::weak_ptr<MainLoopQueue>*>(data); });
        g_source_attach(source, context_);
        g_source_unref(source);
    }
    return true;
}

gboolean MainLoopQueue::on_idle(gpointer data) {
    auto queue = static_cast<std::weak_ptr<MainLoopQueue>*>(data)->lock();
    return queue && queue->drain() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

bool MainLoopQueue::drain() {
    // A stream of events can keep the queue full for seconds; running it in one go
    // would hold the loop, and with it the window's drawing, just as long.
    const gint64 deadline = g_get_monotonic_time() + kTurnBudget.count();
    for (;;) {
        if (taken_.empty()) {
            std::lock_guard lock(mutex_);
            if (closed_) return false;
            if (tasks_.empty()) {
                // Whoever posts next schedules a new wake-up.
                scheduled_ = false;
                return false;
            }
            taken_.swap(tasks_);
        }
        while (!taken_.empty()) {
            if (closed()) return false;
            auto task = std::move(taken_.front());
            taken_.pop_front();
            task();
            if (g_get_monotonic_time() >= deadline) return true;
        }
    }
}

void MainLoopQueue::close() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        dropped.swap(tasks_);
    }
    // Destroyed outside the lock: a task's captures may post again from their destructors.
    // Also when a task closes the queue: the tasks taken with it never run.
    auto taken = std::exchange(taken_, {});
}

bool MainLoopQueue::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

}  // namespace quellorn::host
