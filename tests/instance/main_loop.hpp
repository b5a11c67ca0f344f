// Runs the default GLib main context the way the window's thread does.
#pragma once

#include <glib.h>

namespace quellorn::test {

class MainLoop {
public:
    MainLoop() : loop_(g_main_loop_new(nullptr, FALSE)) {}
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;
    ~MainLoop() { g_main_loop_unref(loop_); }

    // Runs until quit() was called; false when the hang guard ended it instead, which
    // means that what the test waited for never happened.
    bool run() {
        hung_ = false;
        const guint guard = g_timeout_add_seconds(120, &MainLoop::on_hang, this);
        g_main_loop_run(loop_);
        if (!hung_) g_source_remove(guard);
        return !hung_;
    }

    // Safe from any thread, and before run() has started.
    void quit() {
        g_idle_add(
            [](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_);
    }

private:
    static gboolean on_hang(gpointer self) {
        auto* me = static_cast<MainLoop*>(self);
        me->hung_ = true;
        g_main_loop_quit(me->loop_);
        return G_SOURCE_REMOVE;
    }

    GMainLoop* loop_;
    bool hung_ = false;
};

}  // namespace quellorn::test
