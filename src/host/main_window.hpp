// The GTK window "main": frameless with the client-side frame's resize edges and
// shadow, its minimum size, the saved window state, and the window operations
// the page's title bar asks for. Main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "config/app_context.hpp"
#include "host/glib_handles.hpp"
#include "host/window_state.hpp"

namespace quellorn::host {

struct WindowEvents {
    std::function<void()> close_requested;       // the user closed the window
    std::function<void()> resized;               // the inner size changed
    std::function<void(bool)> focus_changed;     // true when the window became active
};

struct PhysicalSize {
    int width = 0;
    int height = 0;
};
struct PhysicalPosition {
    int x = 0;
    int y = 0;
};

class MainWindow {
public:
    // Places `view` in a new window built from `config`, restoring the state saved
    // in `state_file` when there is one. Nothing is shown before show().
    MainWindow(const config::WindowConfig& config, const std::array<std::uint8_t, 32 * 32 * 4>& icon_rgba,
               std::filesystem::path state_file, WebKitWebView* view, WindowEvents events);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    GtkWindow* gtk_window() const { return window_; }

    void show();
    // Un-minimise, show, focus; each step runs whatever the previous one did.
    void present();
    void minimize();
    void toggle_maximize();
    void set_fullscreen(bool on);
    // Starts a window move with the mouse button that is still held on the page;
    // false when no button is held (the press has ended already).
    bool start_dragging();

    bool is_maximized() const { return maximized_; }
    bool is_fullscreen() const { return fullscreen_; }
    bool is_minimized() const { return minimized_; }
    bool is_focused() const;
    bool is_visible() const;
    bool is_decorated() const { return decorated_; }
    bool is_resizable() const;
    bool is_closable() const;
    bool is_enabled() const;
    bool is_always_on_top() const { return above_; }
    bool is_maximizable() const { return config_.maximizable; }
    bool is_minimizable() const { return config_.minimizable; }
    std::string title() const;
    double scale_factor() const;
    PhysicalSize inner_size() const;
    PhysicalSize outer_size() const;
    PhysicalPosition inner_position() const;
    PhysicalPosition outer_position() const;

    // What the window-state file would hold now.
    WindowState current_state() const;
    // Writes the state file now (on exit); a failure is reported on stderr only.
    void save_state();

private:
    struct ButtonPress {
        guint button = 0;
        double x_root = 0;
        double y_root = 0;
        guint32 time = 0;
    };

    void apply_initial_geometry(const std::optional<WindowState>& saved);
    void schedule_state_save();
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
    static gboolean on_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
    static void on_active_changed(GObject*, GParamSpec*, gpointer self);
    static gboolean on_button_press(GtkWidget*, GdkEventButton*, gpointer self);
    static gboolean on_button_release(GtkWidget*, GdkEventButton*, gpointer self);

    config::WindowConfig config_;
    std::filesystem::path state_file_;
    WindowEvents events_;
    GtkWindow* window_ = nullptr;  // owned: destroyed with this object
    WebKitWebView* view_ = nullptr;

    bool maximized_ = false;
    bool fullscreen_ = false;
    bool minimized_ = false;
    bool above_ = false;
    bool decorated_ = false;
    // The size and position of the window when it is neither maximised nor full
    // screen, which is what the state file keeps.
    int normal_width_ = 0;
    int normal_height_ = 0;
    std::optional<int> normal_x_;
    std::optional<int> normal_y_;
    int last_width_ = 0;
    int last_height_ = 0;
    std::optional<ButtonPress> held_button_;
    SourceId save_timer_;
};

}  // namespace quellorn::host
