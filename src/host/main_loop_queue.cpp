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
        // One idle source drains everything posted until it runs, so a burst of
        // terminal output costs one wake-up rather than one per event. The source
        // holds only a weak reference: a queue that is gone runs nothing.
        GSource* source = g_idle_source_new();
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        g_source_set_callback(source, &MainLoopQueue::on_idle, new std::weak_ptr<MainLoopQueue>(weak_from_this()),
                              [](gpointer data) { delete static_cast<std::weak_ptr<MainLoopQueue>*>(data); });
        g_source_attach(source, context_);
        g_source_unref(source);
    }
    return true;
}

gboolean MainLoopQueue::on_idle(gpointer data) {
    if (auto queue = static_cast<std::weak_ptr<MainLoopQueue>*>(data)->lock()) queue->drain();
    return G_SOURCE_REMOVE;
}

void MainLoopQueue::drain() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(tasks_);
        scheduled_ = false;
    }
    for (auto& task : batch) {
        if (closed()) return;
        task();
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
}

bool MainLoopQueue::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

}  // namespace quellorn::host
