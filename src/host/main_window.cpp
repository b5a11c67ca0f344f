#include "host/main_window.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace quellorn::host {
namespace {

constexpr guint kStateSaveDelayMs = 500;
constexpr const char* kWindowStyleClass = "quellorn-main";

// Without a compositor GTK draws its client-side frame as a solid border in the
// theme's light colours, a bright outline around the dark page; keep it dark.
constexpr const char* kWindowCss =
    "window.quellorn-main.solid-csd decoration { border-color: #2a2a2a; box-shadow: inset 0 0 0 4px #1b1b1b; }";

void install_window_style() {
    auto provider = adopt(gtk_css_provider_new());
    gtk_css_provider_load_from_data(provider.get(), kWindowCss, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider.get()),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

GObjectPtr<GdkPixbuf> icon_pixbuf(const std::array<std::uint8_t, 32 * 32 * 4>& rgba) {
    GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
    auto pixbuf = adopt(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4));
    g_bytes_unref(bytes);
    return pixbuf;
}

// Wayland keeps window positions from clients: there is nothing to save or restore.
bool positions_known() {
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default())) return false;
#endif
    return true;
}

// A saved position is used only while a monitor still shows part of the window;
// otherwise (a monitor unplugged since) the window would open out of sight.
bool on_some_monitor(int x, int y, int width, int height) {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return false;
    const GdkRectangle window_rect{x, y, width, height};
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkRectangle monitor{};
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &monitor);
        GdkRectangle overlap{};
        if (gdk_rectangle_intersect(&window_rect, &monitor, &overlap)) return true;
    }
    return false;
}

}  // namespace

MainWindow::MainWindow(const config::WindowConfig& config, const std::array<std::uint8_t, 32 * 32 * 4>& icon_rgba,
                       std::filesystem::path state_file, WebKitWebView* view, WindowEvents events)
    : config_(config), state_file_(std::move(state_file)), events_(std::move(events)), view_(view) {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, config_.title.c_str());
    gtk_window_set_resizable(window_, config_.resizable);
    gtk_window_set_deletable(window_, config_.closable);
    gtk_window_set_skip_taskbar_hint(window_, config_.skip_taskbar);
    gtk_window_set_keep_above(window_, config_.always_on_top);
    gtk_window_set_keep_below(window_, config_.always_on_bottom);
    gtk_window_set_accept_focus(window_, config_.focusable);
    gtk_window_set_focus_on_map(window_, config_.focus);
    if (config_.visible_on_all_workspaces) gtk_window_stick(window_);

    auto icon = icon_pixbuf(icon_rgba);
    gtk_window_set_default_icon(icon.get());
    gtk_window_set_icon(window_, icon.get());

    const auto saved = read_window_state(state_file_, config_.label);
    decorated_ = saved ? saved->decorated : config_.decorations;
    if (!decorated_) {
        install_window_style();
        gtk_style_context_add_class(gtk_widget_get_style_context(GTK_WIDGET(window_)), kWindowStyleClass);
        // An empty title bar that is never shown: GTK keeps drawing the frame on the
        // client side, with its resize edges and (under a compositor) its shadow,
        // while no system title bar appears. gtk_window_set_decorated(FALSE) would
        // lose both.
        gtk_window_set_titlebar(window_, gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0));
    }

    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    // The minimum is the page's size: a request on the view lets GTK add whatever
    // frame it draws, where geometry hints would count the frame against the page.
    gtk_widget_set_size_request(GTK_WIDGET(view_), static_cast<int>(config_.min_width),
                                static_cast<int>(config_.min_height));
    gtk_widget_show(GTK_WIDGET(view_));
    apply_initial_geometry(saved);

    g_signal_connect(window_, "delete-event", G_CALLBACK(&MainWindow::on_delete), this);
    g_signal_connect(window_, "configure-event", G_CALLBACK(&MainWindow::on_configure), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(&MainWindow::on_window_state), this);
    g_signal_connect(window_, "notify::is-active", G_CALLBACK(&MainWindow::on_active_changed), this);
    // Connected before WebKit's own handlers run, so the page still gets every press.
    g_signal_connect(view_, "button-press-event", G_CALLBACK(&MainWindow::on_button_press), this);
    g_signal_connect(view_, "button-release-event", G_CALLBACK(&MainWindow::on_button_release), this);
}

MainWindow::~MainWindow() {
    save_timer_.reset();
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
}

void MainWindow::apply_initial_geometry(const std::optional<WindowState>& saved) {
    const int min_width = static_cast<int>(config_.min_width);
    const int min_height = static_cast<int>(config_.min_height);
    // The configured size and centring apply only when no state was saved; the
    // minimum size always applies.
    const int width = std::max(saved ? saved->width : static_cast<int>(config_.width), min_width);
    const int height = std::max(saved ? saved->height : static_cast<int>(config_.height), min_height);
    gtk_window_set_default_size(window_, width, height);
    normal_width_ = width;
    normal_height_ = height;

    const bool restore_position = saved && saved->x && saved->y && positions_known() &&
                                  on_some_monitor(*saved->x, *saved->y, width, height);
    if (restore_position) {
        gtk_window_move(window_, *saved->x, *saved->y);
        normal_x_ = saved->x;
        normal_y_ = saved->y;
    } else if (config_.center) {
        gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    }

    if (saved ? saved->maximized : config_.maximized) gtk_window_maximize(window_);
    if (saved ? saved->fullscreen : config_.fullscreen) gtk_window_fullscreen(window_);
    // A saved "not visible" is not restored: nothing in the program could show the
    // window again, and the user would be left with an invisible program.
}

void MainWindow::show() {
    if (config_.visible) gtk_widget_show(GTK_WIDGET(window_));
}

void MainWindow::present() {
    gtk_window_deiconify(window_);
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_present(window_);
}

void MainWindow::minimize() { gtk_window_iconify(window_); }

void MainWindow::toggle_maximize() {
    if (!config_.maximizable) return;
    if (maximized_) gtk_window_unmaximize(window_);
    else gtk_window_maximize(window_);
}

void MainWindow::set_fullscreen(bool on) {
    if (on) gtk_window_fullscreen(window_);
    else gtk_window_unfullscreen(window_);
}

bool MainWindow::start_dragging() {
    if (!held_button_) return false;
    const ButtonPress press = *held_button_;
    // The window manager takes the pointer from here; we will not see the release.
    held_button_.reset();
    gtk_window_begin_move_drag(window_, static_cast<gint>(press.button), static_cast<gint>(std::lround(press.x_root)),
                               static_cast<gint>(std::lround(press.y_root)), press.time);
    return true;
}

bool MainWindow::is_focused() const { return gtk_window_is_active(window_); }
bool MainWindow::is_visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }
bool MainWindow::is_resizable() const { return gtk_window_get_resizable(window_); }
bool MainWindow::is_closable() const { return gtk_window_get_deletable(window_); }
bool MainWindow::is_enabled() const { return gtk_widget_get_sensitive(GTK_WIDGET(window_)); }

std::string MainWindow::title() const {
    const char* title = gtk_window_get_title(window_);
    return title != nullptr ? title : "";
}

double MainWindow::scale_factor() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window_)); }

PhysicalSize MainWindow::inner_size() const {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
    return {gtk_widget_get_allocated_width(GTK_WIDGET(view_)) * scale,
            gtk_widget_get_allocated_height(GTK_WIDGET(view_)) * scale};
}

PhysicalSize MainWindow::outer_size() const {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
    if (decorated_ && gdk_window != nullptr) {
        // A system frame lies outside GTK's window; ask for the frame's extents.
        GdkRectangle frame{};
        gdk_window_get_frame_extents(gdk_window, &frame);
        return {frame.width * scale, frame.height * scale};
    }
    int width = 0, height = 0;
    gtk_window_get_size(window_, &width, &height);
    return {width * scale, height * scale};
}

PhysicalPosition MainWindow::inner_position() const {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
    if (gdk_window == nullptr) return {};
    int origin_x = 0, origin_y = 0, view_x = 0, view_y = 0;
    gdk_window_get_origin(gdk_window, &origin_x, &origin_y);
    gtk_widget_translate_coordinates(GTK_WIDGET(view_), GTK_WIDGET(window_), 0, 0, &view_x, &view_y);
    return {(origin_x + view_x) * scale, (origin_y + view_y) * scale};
}

PhysicalPosition MainWindow::outer_position() const {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
    int x = 0, y = 0;
    gtk_window_get_position(window_, &x, &y);
    return {x * scale, y * scale};
}

WindowState MainWindow::current_state() const {
    WindowState state;
    state.width = normal_width_;
    state.height = normal_height_;
    state.x = normal_x_;
    state.y = normal_y_;
    state.maximized = maximized_;
    state.visible = is_visible();
    state.decorated = decorated_;
    state.fullscreen = fullscreen_;
    return state;
}

void MainWindow::save_state() {
    save_timer_.reset();
    if (auto written = write_window_state(state_file_, config_.label, current_state()); !written)
        std::fprintf(stderr, "quellorn: window state not saved: %s\n", written.error().c_str());
}

void MainWindow::schedule_state_save() {
    // Moves and resizes come in bursts; the file is written once they settle.
    save_timer_ = SourceId(g_timeout_add(kStateSaveDelayMs, [](gpointer data) -> gboolean {
        auto* self = static_cast<MainWindow*>(data);
        self->save_timer_.release();
        self->save_state();
        return G_SOURCE_REMOVE;
    }, this));
}

gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (self->events_.close_requested) self->events_.close_requested();
    return TRUE;  // the exit path destroys the window itself
}

gboolean MainWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    int width = 0, height = 0;
    gtk_window_get_size(self->window_, &width, &height);
    if (!self->maximized_ && !self->fullscreen_ && !self->minimized_) {
        self->normal_width_ = width;
        self->normal_height_ = height;
        if (positions_known()) {
            int x = 0, y = 0;
            gtk_window_get_position(self->window_, &x, &y);
            self->normal_x_ = x;
            self->normal_y_ = y;
        }
    }
    if (width != self->last_width_ || height != self->last_height_) {
        self->last_width_ = width;
        self->last_height_ = height;
        if (self->events_.resized) self->events_.resized();
    }
    self->schedule_state_save();
    return FALSE;
}

gboolean MainWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    const GdkWindowState state = event->new_window_state;
    const bool was_maximized = self->maximized_;
    const bool was_fullscreen = self->fullscreen_;
    self->maximized_ = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    self->fullscreen_ = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    self->minimized_ = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    self->above_ = (state & GDK_WINDOW_STATE_ABOVE) != 0;
    // The title bar asks is_maximized after each resize; the size may have changed
    // before this state arrived, so it hears once more now that the answer is right.
    if ((was_maximized != self->maximized_ || was_fullscreen != self->fullscreen_) && self->events_.resized)
        self->events_.resized();
    self->schedule_state_save();
    return FALSE;
}

void MainWindow::on_active_changed(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (self->events_.focus_changed) self->events_.focus_changed(gtk_window_is_active(self->window_));
}

gboolean MainWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (event->type == GDK_BUTTON_PRESS)
        self->held_button_ = ButtonPress{event->button, event->x_root, event->y_root, event->time};
    return FALSE;
}

gboolean MainWindow::on_button_release(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<MainWindow*>(data);
    if (self->held_button_ && self->held_button_->button == event->button) self->held_button_.reset();
    return FALSE;
}

}  // namespace quellorn::host
