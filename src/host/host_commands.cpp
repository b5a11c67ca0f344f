/*
 * Carries out the host commands that route_command has picked out and answers them through the
 * reply channel. run_host_command reads what a command needs from the JSON arguments, rejects the
 * call with an error text when something does not fit, and otherwise acts on the window or the
 * event hub and replies. A call uses up its reply once, whichever path it takes. The file dialog
 * differs in timing: open_dialog returns while the dialog is still open and leaves the reply in
 * heap state, which on_dialog_response answers and frees on a later turn of the main loop.
 */
#include "host/host_commands.hpp"

#include <gtk/gtk.h>

#include <optional>

#include "host/glib_handles.hpp"
#include "host/os_info.hpp"
#include "json/arguments.hpp"
#include "json/writer.hpp"

namespace quellorn::host {
namespace {

using enum HostCommand;

// The part of the name after "|", which is how argument errors name the command.
std::string_view short_name(std::string_view name) {
    // For "plugin:window|set_fullscreen" this gives "set_fullscreen"; a name without a bar comes
    // back whole. The result points into `name`, so it must not outlive that text.
    const auto bar = name.find('|');
    return bar == std::string_view::npos ? name : name.substr(bar + 1);
}

// Takes the channel by reference yet uses it up: the answer goes out on the moved channel, so the
// caller must return without answering again.
void succeed(runtime::ReplyChannel& reply, const json::Value& value) { std::move(reply).succeed(json::to_string(value)); }
// Uses up the channel as succeed does, but hands the text over as a JSON value, not as serialized
// JSON.
void fail(runtime::ReplyChannel& reply, std::string text) { std::move(reply).fail(json::Value(std::move(text))); }

// Starts from an empty object because a default-made json::Value is null. A size of 800 by 600
// becomes {"width": 800, "height": 600}.
json::Value size_value(PhysicalSize size) {
    json::Value v = json::Object{};
    v.set("width", size.width);
    v.set("height", size.height);
    return v;
}

json::Value position_value(PhysicalPosition position) {
    json::Value v = json::Object{};
    v.set("x", position.x);
    v.set("y", position.y);
    return v;
}

// An event target as the page writes it: absent or {kind: "Any"} for everyone,
// a label or {kind: "Window" | "Webview" | "WebviewWindow" | "AnyLabel", label}
// for one window.
std::expected<EventTarget, std::string> read_target(const json::Value* target) {
    // An empty EventTarget stands for everyone, so a target left out, null, "Any" and "App" all
    // come to the same. A bare string is taken as a window label without checking that such a
    // window exists.
    if (target == nullptr || target->is_null()) return EventTarget{};
    if (target->is_string()) return EventTarget{target->as_string()};
    const json::Value* kind = target->find("kind");
    if (kind == nullptr || !kind->is_string()) return std::unexpected(std::string("invalid event target"));
    const std::string& k = kind->as_string();
    if (k == "Any" || k == "App") return EventTarget{};
    // The four kinds are not told apart afterwards: only the label is kept, so {kind: "Window",
    // label: "main"} gives the same target as the plain string "main".
    if (k == "Window" || k == "Webview" || k == "WebviewWindow" || k == "AnyLabel") {
        const json::Value* label = target->find("label");
        if (label == nullptr || !label->is_string()) return std::unexpected("event target " + k + " needs a label");
        return EventTarget{label->as_string()};
    }
    return std::unexpected("unknown event target kind " + k);
}

// A missing or mistyped name fails in read_argument, with an error that carries `command`. The
// empty name is refused here because these commands call the hub directly and so bypass the same
// check in HostAppHandle::emit_tracked.
std::expected<std::string, std::string> read_event_name(const json::Value& args, std::string_view command) {
    auto event = json::read_argument<std::string>(args, command, "event");
    if (!event) return event;
    if (event->empty()) return std::unexpected(std::string("event name must not be empty"));
    return event;
}

// The hub takes the payload as JSON text, so the parsed value is written out again. An event sent
// without a payload carries "null", which listeners cannot tell from an explicit null.
std::string payload_text(const json::Value& args) {
    const json::Value* payload = args.find("payload");
    return payload == nullptr ? std::string("null") : json::to_string(*payload);
}

// Answers once the user has picked or cancelled; owns the dialog until then.
struct PendingDialog {
    // The reference that gtk_file_chooser_native_new returned. No window holds the dialog for us,
    // so it must be kept until the response and given back there.
    GtkFileChooserNative* dialog;
    bool multiple;
    runtime::ReplyChannel reply;
};

// Frees the state it is given, so it may run only once for a dialog. Any response other than
// accept leaves the answer null.
void on_dialog_response(GtkNativeDialog* native, gint response, gpointer data) {
    auto* pending = static_cast<PendingDialog*>(data);
    json::Value answer;  // null: cancelled
    if (response == GTK_RESPONSE_ACCEPT) {
        // The list and each name in it belong to us: the names are freed one by one as they are
        // copied, then the list itself.
        GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(native));
        json::Array paths;
        for (GSList* f = files; f != nullptr; f = f->next) {
            paths.emplace_back(std::string(static_cast<const char*>(f->data)));
            g_free(f->data);
        }
        g_slist_free(files);
        // `multiple` decides the shape, not the number picked: one file "/a" is answered as ["/a"]
        // with it and as "/a" without. GTK leaves out files that have no local path, so an
        // accepted dialog can still yield an empty list, which becomes [] or null.
        if (pending->multiple) answer = std::move(paths);
        else if (!paths.empty()) answer = std::move(paths.front());
    }
    // The reply lives inside `pending`, so it must be answered before the delete, and the dialog
    // pointer must be read before then too.
    succeed(pending->reply, answer);
    g_object_unref(pending->dialog);
    delete pending;
}

// {options: {directory, multiple, title, defaultPath, filters: [{name, extensions}]}}:
// a path, a list of paths when `multiple`, or null when the user cancels.
void open_dialog(HostCommandTarget& target, const json::Value& args, runtime::ReplyChannel reply) {
    // Stands in when no options are given, so the lookups below need no null check. It must live
    // as long as `options` is used.
    const json::Value empty = json::Object{};
    const json::Value* options = args.find("options");
    if (options == nullptr || options->is_null()) options = &empty;
    // A flag that is absent or not a boolean counts as false and is no error, so "multiple": 1
    // still picks a single file.
    auto flag = [&](std::string_view key) {
        const json::Value* v = options->find(key);
        return v != nullptr && v->is_bool() && v->as_bool();
    };
    const bool directory = flag("directory");
    const bool multiple = flag("multiple");
    const json::Value* title = options->find("title");
    const std::string title_text =
        title != nullptr && title->is_string() ? title->as_string() : (directory ? "Select Folder" : "Open File");

    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title_text.c_str(), target.window.gtk_window(),
        directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, "_Select", "_Cancel");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, multiple);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    // An existing folder is opened as it is; any other path is taken as a file, so the dialog goes
    // to its parent folder with that name selected.
    if (const json::Value* start = options->find("defaultPath"); start != nullptr && start->is_string()) {
        if (g_file_test(start->as_string().c_str(), G_FILE_TEST_IS_DIR))
            gtk_file_chooser_set_current_folder(chooser, start->as_string().c_str());
        else
            gtk_file_chooser_set_filename(chooser, start->as_string().c_str());
    } else {
        // GTK opens on "Recent", which lists files only: a folder picker would show nothing.
        gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
    }
    // Filters match file names, so they are left out when picking folders. An entry without an
    // extensions list is skipped and the others still apply; ["png", "jpg"] becomes the patterns
    // "*.png" and "*.jpg".
    if (const json::Value* filters = options->find("filters"); !directory && filters != nullptr && filters->is_array()) {
        for (const json::Value& f : filters->as_array()) {
            const json::Value* name = f.find("name");
            const json::Value* extensions = f.find("extensions");
            if (extensions == nullptr || !extensions->is_array()) continue;
            GtkFileFilter* filter = gtk_file_filter_new();
            if (name != nullptr && name->is_string()) gtk_file_filter_set_name(filter, name->as_string().c_str());
            for (const json::Value& e : extensions->as_array())
                if (e.is_string()) gtk_file_filter_add_pattern(filter, ("*." + e.as_string()).c_str());
            gtk_file_chooser_add_filter(chooser, filter);  // takes the filter
        }
    }
    // From here the reply belongs to the heap state, since this function returns before the user
    // has chosen. The handler is connected before the dialog is shown, so no response can come
    // without it.
    auto* pending = new PendingDialog{dialog, multiple, std::move(reply)};
    g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// Asks the WebKit library loaded at run time, not the headers the program was built with, and
// joins the parts as major.minor.micro.
std::string host_version() {
    return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
           std::to_string(webkit_get_micro_version());
}

}  // namespace

// Expects `command` and `name` to be a pair from route_command: the allow list is consulted there,
// not here. `name` is still needed for the window check and the error texts.
void run_host_command(HostCommandTarget& target, HostCommand command, std::string_view name,
                      const json::Value& args, runtime::ReplyChannel reply) {
    const std::string_view command_name = short_name(name);
    MainWindow& window = target.window;
    const auto& config = target.context.config;

    // Window commands name their window; this program has only "main".
    if (name.starts_with("plugin:window|")) {
        // An absent or null label means the main window. Any other value must equal the configured
        // label, so a call naming another window fails here before it can act on this one.
        if (const json::Value* label = args.find("label"); label != nullptr && !label->is_null()) {
            if (!label->is_string() || label->as_string() != config.main_window.label)
                return fail(reply, "window not found");
        }
    }

    // There is no default label, so a compiler that warns about switches can point out a
    // HostCommand without a case.
    switch (command) {
        case AppName: return succeed(reply, json::Value(config.product_name));
        case AppVersion: return succeed(reply, json::Value(config.version));
        case AppIdentifier: return succeed(reply, json::Value(config.identifier));
        case AppHostVersion: return succeed(reply, json::Value(host_version()));
        case DeepLinkGetCurrent: {
            // A start without links answers null, not an empty list. Otherwise the links are
            // copied, so asking again gives the same answer.
            if (target.start_links.empty()) return succeed(reply, json::Value());
            json::Array links(target.start_links.begin(), target.start_links.end());
            return succeed(reply, json::Value(std::move(links)));
        }
        case DialogOpen: return open_dialog(target, args, std::move(reply));
        // All arguments are checked before listen is called, so a rejected call leaves no listener
        // behind. The id in the answer is what unlisten expects as "eventId".
        case EventListen: {
            auto event = read_event_name(args, command_name);
            if (!event) return fail(reply, event.error());
            auto handler = json::read_argument<std::uint64_t>(args, command_name, "handler");
            if (!handler) return fail(reply, handler.error());
            auto heard_from = read_target(args.find("target"));
            if (!heard_from) return fail(reply, heard_from.error());
            // May be left out, which counts as false.
            auto own_paced = json::read_argument<std::optional<bool>>(args, command_name, "ownPace");
            if (!own_paced) return fail(reply, own_paced.error());
            const std::uint64_t id = target.events.listen(std::move(*event), std::move(*heard_from), *handler,
                                                          own_paced->value_or(false));
            return succeed(reply, json::Value(id));
        }
        case EventUnlisten: {
            auto event = read_event_name(args, command_name);
            if (!event) return fail(reply, event.error());
            auto id = json::read_argument<std::uint64_t>(args, command_name, "eventId");
            if (!id) return fail(reply, id.error());
            // Ending a subscription that has ended already is not an error.
            target.events.unlisten(*event, *id);
            return succeed(reply, json::Value());
        }
        // Only emit_to looks at "target"; emit ignores one and sends to everyone, as does emit_to
        // when its target is absent. No `taken_in` is passed, so the answer says the hub has the
        // event, not that listeners have run.
        case EventEmit:
        case EventEmitTo: {
            auto event = read_event_name(args, command_name);
            if (!event) return fail(reply, event.error());
            EventTarget to;
            if (command == EventEmitTo) {
                auto read = read_target(args.find("target"));
                if (!read) return fail(reply, read.error());
                to = std::move(*read);
            }
            target.events.emit(*event, payload_text(args), to);
            return succeed(reply, json::Value());
        }
        case OsPlatform: return succeed(reply, json::Value(kOsPlatform));
        case OsVersion: return succeed(reply, json::Value(target.os_version));
        case WindowMinimize: window.minimize(); return succeed(reply, json::Value());
        case WindowToggleMaximize: window.toggle_maximize(); return succeed(reply, json::Value());
        case WindowClose:
            // Answered first, so that the page has its reply whatever the close request leads to.
            succeed(reply, json::Value());
            return target.request_close();
        case WindowStartDragging:
            // A press that has ended already starts nothing; the title bar ignores the answer.
            window.start_dragging();
            return succeed(reply, json::Value());
        case WindowSetFullscreen: {
            auto value = json::read_argument<bool>(args, command_name, "value");
            if (!value) return fail(reply, value.error());
            window.set_fullscreen(*value);
            return succeed(reply, json::Value());
        }
        // From here on the commands only read the window's state. Their one argument is the label
        // checked above.
        case WindowIsMaximized: return succeed(reply, json::Value(window.is_maximized()));
        case WindowIsFullscreen: return succeed(reply, json::Value(window.is_fullscreen()));
        case WindowIsFocused: return succeed(reply, json::Value(window.is_focused()));
        case WindowIsMinimized: return succeed(reply, json::Value(window.is_minimized()));
        case WindowIsVisible: return succeed(reply, json::Value(window.is_visible()));
        case WindowIsDecorated: return succeed(reply, json::Value(window.is_decorated()));
        case WindowIsResizable: return succeed(reply, json::Value(window.is_resizable()));
        case WindowIsClosable: return succeed(reply, json::Value(window.is_closable()));
        case WindowIsMaximizable: return succeed(reply, json::Value(window.is_maximizable()));
        case WindowIsMinimizable: return succeed(reply, json::Value(window.is_minimizable()));
        case WindowIsEnabled: return succeed(reply, json::Value(window.is_enabled()));
        case WindowIsAlwaysOnTop: return succeed(reply, json::Value(window.is_always_on_top()));
        case WindowTitle: return succeed(reply, json::Value(window.title()));
        case WindowInnerSize: return succeed(reply, size_value(window.inner_size()));
        case WindowOuterSize: return succeed(reply, size_value(window.outer_size()));
        case WindowInnerPosition: return succeed(reply, position_value(window.inner_position()));
        case WindowOuterPosition: return succeed(reply, position_value(window.outer_position()));
        case WindowScaleFactor: return succeed(reply, json::Value(window.scale_factor()));
    }
    // Each case above returns, so only a value without a case gets here; the reply is then still
    // unused and must be answered.
    fail(reply, std::string(name) + " is not supported by this host");
}

}  // namespace quellorn::host
