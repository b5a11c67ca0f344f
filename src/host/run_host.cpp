/*
 * Runs the program's window from start to exit status. run_host prepares the process and GTK, then
 * HostRuntime creates the web view, wires the parts around it and turns the main loop until
 * something quits it. Setup runs as the first work of the loop and opens the bridge; from then on
 * each call of the page goes through on_call, which refuses it, runs it as a host command or
 * passes it to the program's invoke hook. Window events travel the other way, through the event
 * hub to the page. All exits but a failed setup go through request_exit.
 */
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <type_traits>
#include <variant>

#include "host/asset_scheme.hpp"
#include "host/bridge_protocol.hpp"
#include "host/close_prompt.hpp"
#include "host/command_bridge.hpp"
#include "host/compositing.hpp"
#include "host/event_hub.hpp"
#include "host/glib_handles.hpp"
#include "host/host.hpp"
#include "host/host_app_handle.hpp"
#include "host/host_commands.hpp"
#include "host/host_routing.hpp"
#include "host/main_loop_queue.hpp"
#include "host/main_window.hpp"
#include "host/os_info.hpp"
#include "host/web_view.hpp"
#include "platform/xdg_dirs.hpp"

namespace quellorn::host {
namespace {

constexpr std::string_view kResizedEvent = "window://resized";
constexpr std::string_view kFocusedEvent = "window://focused";
constexpr std::string_view kBlurredEvent = "window://blurred";

// Only the exact value 1 turns a flag on; unset, empty, 0 and true all leave it off.
bool env_flag(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && std::string_view(value) == "1";
}

struct Folders {
    std::filesystem::path data;
    std::filesystem::path config;
    std::filesystem::path cache;
};

// Stops at the first folder that cannot be determined and returns that error, so a Folders value
// has all three paths.
std::expected<Folders, std::string> program_folders() {
    auto data = platform::app_data_dir();
    if (!data) return std::unexpected(data.error());
    auto config = platform::app_config_dir();
    if (!config) return std::unexpected(config.error());
    auto cache = platform::app_cache_dir();
    if (!cache) return std::unexpected(cache.error());
    return Folders{*data, *config, *cache};
}

// Everything of one run of the window, on the main thread. Members are declared
// in the order they may be torn down in reverse; the queue is closed first of
// all so that no task of another thread reaches a part that is gone.
class HostRuntime {
public:
    HostRuntime(const config::AppContext& context, HostHooks hooks, HostOptions options, Folders folders)
        : context_(context),
          hooks_(std::move(hooks)),
          options_(std::move(options)),
          folders_(std::move(folders)),
          os_version_(os_version()) {}

    // run() may have returned early because the web view could not be created, so each step has to
    // cope with a member that was never set.
    ~HostRuntime() {
        if (queue_) queue_->close();
        // Tearing the view down emits signals of its own; none may reach parts that are gone.
        if (web_.view) g_signal_handlers_disconnect_by_data(web_.view.get(), this);
        if (web_.context) g_signal_handlers_disconnect_by_data(web_.context.get(), this);
        // The signal and setup sources carry a plain pointer to this object, so they must be gone
        // before it is.
        signals_.clear();
        setup_source_.reset();
        close_prompt_.reset();
        // The bridge goes before the hub because its reply callback calls into hub_. The web view
        // itself is released only with the members, after this body: the window's destructor still
        // disconnects its own handlers from it.
        bridge_.reset();
        app_.reset();
        hub_.reset();
        window_.reset();
        if (loop_ != nullptr) g_main_loop_unref(loop_);
    }

    std::expected<int, std::string> run();

private:
    void build_window();
    void request_exit();
    void run_setup();
    void on_call(CommandBridge::CallId id, BridgeCall call, runtime::ReplyChannel reply);
    void emit_window_event(std::string_view event, std::string payload);

    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer);
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
    static WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer self);

    // Held by reference: the caller's context has to outlive this object.
    const config::AppContext& context_;
    HostHooks hooks_;
    HostOptions options_;
    Folders folders_;
    std::string os_version_;
    GMainLoop* loop_ = nullptr;
    int exit_status_ = 0;

    WebViewParts web_;
    std::unique_ptr<MainWindow> window_;
    std::shared_ptr<MainLoopQueue> queue_;
    std::unique_ptr<EventHub> hub_;
    // Shared because the setup hook and each call passed to hooks_.invoke receive a copy; a reset
    // here gives up only this object's share.
    std::shared_ptr<HostAppHandle> app_;
    std::unique_ptr<CommandBridge> bridge_;
    std::unique_ptr<HostCommandTarget> host_commands_;
    std::unique_ptr<ClosePrompt> close_prompt_;
    std::vector<SourceId> signals_;
    SourceId setup_source_;
};

// An error means the web view could not be created and the loop never ran. Otherwise the result is
// the exit status: 0, or 1 when setup failed.
std::expected<int, std::string> HostRuntime::run() {
    WebViewOptions view_options;
    view_options.data_dir = folders_.data / "webview";
    view_options.cache_dir = folders_.cache / "webview";
    view_options.automation = options_.automation;
    view_options.devtools = env_flag("QUELLORN_DEVTOOLS");
    const CompositingChoice compositing = compositing_choice(std::getenv("QUELLORN_COMPOSITING"));
    // The display's OpenGL is asked only when nothing was chosen.
    view_options.compositing = compositing_wanted(
        compositing,
        compositing == CompositingChoice::Auto ? display_is_software(gdk_display_get_default()) : std::nullopt);
    view_options.os_version = os_version_;
    view_options.window_label = context_.config.main_window.label;
    auto web = create_web_view(context_, view_options);
    if (!web) return std::unexpected(web.error());
    web_ = std::move(*web);

    // A null context means the default one, the same that the queue is given next, so posted tasks
    // run on the thread that runs this loop.
    loop_ = g_main_loop_new(nullptr, FALSE);
    queue_ = MainLoopQueue::create(g_main_context_default());
    // Needs web_ and queue_, which the parts built there take as arguments.
    build_window();

    // GLib calls these handlers from the main loop and not inside the signal handler, so
    // request_exit may write files and call hooks. The source stays installed, and a second signal
    // makes a second request.
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        signals_.emplace_back(g_unix_signal_add(signal_number, [](gpointer self) -> gboolean {
            static_cast<HostRuntime*>(self)->request_exit();
            return G_SOURCE_CONTINUE;
        }, this));
    }

    // The web process starts and asks for the page while setup runs; the page's
    // calls wait in the bridge until setup has returned.
    webkit_web_view_load_uri(web_.view.get(), asset_url(context_.config.main_window.url).c_str());
    window_->show();
    // Setup runs once the loop turns, ahead of anything else that is waiting.
    setup_source_ = SourceId(g_idle_add_full(G_PRIORITY_HIGH, [](gpointer self) -> gboolean {
        auto* runtime = static_cast<HostRuntime*>(self);
        // Returning G_SOURCE_REMOVE ends the source, so its id is given up first; otherwise the
        // destructor would try to remove a source that no longer exists.
        runtime->setup_source_.release();
        runtime->run_setup();
        return G_SOURCE_REMOVE;
    }, this, nullptr));

    // Blocks until request_exit or a failed setup quits the loop.
    g_main_loop_run(loop_);
    return exit_status_;
}

void HostRuntime::build_window() {
    WebKitWebView* view = web_.view.get();
    // The callbacks look up close_prompt_ and hub_ when they fire, not now, which lets the window
    // be built before either. Both must exist before the loop delivers the first window event.
    WindowEvents events;
    // Closing the window asks the page first (it may have running work to ask about);
    // the signals and the end of a WebDriver session end the program at once.
    events.close_requested = [this] { close_prompt_->request(); };
    events.resized = [this] { emit_window_event(kResizedEvent, "null"); };
    events.focus_changed = [this](bool focused) {
        emit_window_event(focused ? kFocusedEvent : kBlurredEvent, focused ? "true" : "false");
    };
    window_ = std::make_unique<MainWindow>(context_.config.main_window, context_.default_window_icon_rgba,
                                           folders_.config / kWindowStateFileName, view, std::move(events));
    hub_ = std::make_unique<EventHub>(view, queue_);
    app_ = std::make_shared<HostAppHandle>(queue_, hub_.get(), window_.get(), folders_.data, folders_.config);
    // Replies are handed to the hub's after_events instead of being run directly, so the bridge
    // can only be built once the hub exists.
    bridge_ = std::make_unique<CommandBridge>(
        web_.content.get(), view, queue_,
        [this](std::function<void()> reply) { hub_->after_events(std::move(reply)); }, options_.automation);
    close_prompt_ = std::make_unique<ClosePrompt>(view, [this] { request_exit(); });
    // A host command that closes the window gets the same path as the user's close button: the
    // page is asked first.
    host_commands_ = std::unique_ptr<HostCommandTarget>(new HostCommandTarget{
        context_, *window_, *hub_, options_.start_links, os_version_, [this] { close_prompt_->request(); }});

    // These handlers are connected with this object as their data, which is what the destructor
    // uses to find and disconnect them.
    g_signal_connect(view, "load-changed", G_CALLBACK(&HostRuntime::on_load_changed), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(&HostRuntime::on_web_process_terminated), this);
    // WebKit asks to close the view when a WebDriver session ends; that is an exit request.
    g_signal_connect_swapped(view, "close", G_CALLBACK(+[](gpointer self) { static_cast<HostRuntime*>(self)->request_exit(); }),
                             this);
    if (options_.automation)
        g_signal_connect(web_.context.get(), "automation-started", G_CALLBACK(&HostRuntime::on_automation_started),
                         this);
}

// The payload must already be JSON text, such as null or true. The event is addressed to the main
// window's label, not to every window.
void HostRuntime::emit_window_event(std::string_view event, std::string payload) {
    hub_->emit(event, std::move(payload), EventTarget{context_.config.main_window.label});
}

void HostRuntime::request_exit() {
    // Every request reaches the program (it checkpoints the database each time);
    // none is refused.
    if (hooks_.on_exit_requested) hooks_.on_exit_requested();
    // Written now because a delayed save still waiting on its timer would never fire once the loop
    // has stopped.
    window_->save_state();
    g_main_loop_quit(loop_);
}

// Without a setup hook the bridge opens at once. When setup fails, the loop is quit directly with
// status 1: the bridge stays shut, and neither the exit hook nor the saving of the window state
// runs.
void HostRuntime::run_setup() {
    if (hooks_.setup) {
        if (auto ready = hooks_.setup(app_); !ready) {
            std::fprintf(stderr, "%s\n", ready.error().c_str());
            exit_status_ = 1;
            g_main_loop_quit(loop_);
            return;
        }
    }
    bridge_->open([this](CommandBridge::CallId id, BridgeCall call, runtime::ReplyChannel reply) {
        on_call(id, std::move(call), std::move(reply));
    });
}

// Settles one call of the page in stages: the route is decided from the name, the window label and
// the page's address, then the arguments are decoded, and only then does a command run. A refused
// or unsupported command is therefore answered without its body being decoded.
void HostRuntime::on_call(CommandBridge::CallId id, BridgeCall call, runtime::ReplyChannel reply) {
    const char* uri = webkit_web_view_get_uri(web_.view.get());
    // A view that has no address yet counts as not local.
    const bool local = uri != nullptr && is_asset_url(uri);
    const Route route = route_command(call.name, context_.config.main_window.label, local);
    // Moves the reply out, so it can be used once; each use below returns at once.
    auto fail = [&reply](std::string text) { std::move(reply).fail(json::Value(std::move(text))); };

    if (const auto* refused = std::get_if<RefusedCommand>(&route)) return fail(refused->text);
    if (const auto* unsupported = std::get_if<UnsupportedCommand>(&route)) return fail(unsupported->text);

    auto arguments = decode_arguments(call.name, call.kind, call.body);
    if (!arguments) return fail(arguments.error());

    if (const auto* command = std::get_if<HostCommand>(&route)) {
        // Arguments can also decode to something other than JSON, which the program's own commands
        // may accept but host commands do not.
        const auto* object = std::get_if<json::Value>(&*arguments);
        if (object == nullptr) return fail(call.name + " takes JSON arguments");
        return run_host_command(*host_commands_, *command, call.name, *object, std::move(reply));
    }

    // Copied because the call's name is moved into the CommandCall below, while the failure text
    // still needs it.
    const std::string name = call.name;
    const bool known =
        hooks_.invoke && hooks_.invoke(runtime::CommandCall{std::move(call.name), std::move(*arguments), app_, std::move(reply)});
    // The dispatcher released the call unanswered; the rejection is ours to send.
    if (!known) bridge_->answer(id, encode_failure_text("Command " + name + " not found"));
}

void HostRuntime::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    // At the commit the new document takes over. When loading starts the old page is still in
    // place, and by the time it finishes the new page's scripts may already have run.
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<HostRuntime*>(self)->hub_->page_replaced();
}

void HostRuntime::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
    // An end that the program itself asked for through WebKit's API is no crash and must not cause
    // a reload.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    // A crashed page leaves an empty window behind; load it again rather than
    // leave the user with nothing to click.
    std::fprintf(stderr, "quellorn: the page's web process ended (%s); reloading\n",
                 reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "memory limit exceeded");
    // The reload commits a page like any other load, so on_load_changed tells the hub about the
    // replacement.
    webkit_web_view_reload(view);
}

void HostRuntime::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    auto* runtime = static_cast<HostRuntime*>(self);
    WebKitApplicationInfo* info = webkit_application_info_new();
    // WebKit's driver matches this name and version against the capabilities a WebDriver client
    // requests.
    webkit_application_info_set_name(info, runtime->context_.config.product_name.c_str());
    webkit_application_info_set_version(info, static_cast<guint64>(runtime->context_.package.major),
                                        static_cast<guint64>(runtime->context_.package.minor),
                                        static_cast<guint64>(runtime->context_.package.patch));
    webkit_automation_session_set_application_info(session, info);
    // The session keeps its own reference, so only the one from webkit_application_info_new is
    // dropped.
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(&HostRuntime::on_automation_create_web_view), self);
}

WebKitWebView* HostRuntime::on_automation_create_web_view(WebKitAutomationSession*, gpointer self) {
    // WebDriver drives the one window the program has; it never gets a second one.
    return static_cast<HostRuntime*>(self)->web_.view.get();
}

}  // namespace

std::expected<int, std::string> run_host(const config::AppContext& context, HostHooks hooks, HostOptions options) {
    // Writing to a pipe or socket whose reader has gone then fails with EPIPE instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);
    if (context.assets == nullptr) return std::unexpected(std::string("no user interface files to serve"));
    // A program name that is already set is kept. It has to be in place before GTK starts, which
    // otherwise has no name to derive the window class from.
    if (g_get_prgname() == nullptr) g_set_prgname("quellorn");
    g_set_application_name(context.config.product_name.c_str());
    // Unlike gtk_init, this returns when no display can be opened, so the caller gets an error
    // instead of a terminated process. It comes before HostRuntime, whose run() asks for the
    // default display.
    if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(std::string("cannot open the display"));

    auto folders = program_folders();
    if (!folders) return std::unexpected(folders.error());
    HostRuntime runtime(context, std::move(hooks), std::move(options), std::move(*folders));
    return runtime.run();
}

}  // namespace quellorn::host
