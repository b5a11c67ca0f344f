/*
 * Builds the page's web view in dependency order: the storage folders, a web context over them, a
 * content manager with the bridge, then the view that ties these together. The folder and
 * message-handler steps can fail, and each returns its error text before a view exists. Once the
 * view is made, two stateless signal handlers guard it: one rules on navigations, the other
 * declines to make further views. No page is loaded here, so the scheme, scripts and handlers are
 * in place before the caller's first load.
 */
#include "host/web_view.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/asset_scheme.hpp"
#include "host/bridge_script.hpp"
#include "platform/opener.hpp"

namespace quellorn::host {
namespace {

// Missing parents get the default mode; 0700 goes only to the last folder, and only when this call
// creates it. A folder left by an earlier run gives EEXIST, which counts as success and leaves its
// mode unchanged.
std::expected<void, std::string> make_private_dir(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir.parent_path(), ec);
    if (ec) return std::unexpected("cannot create " + dir.parent_path().string() + ": " + ec.message());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected("cannot create " + dir.string() + ": " + std::strerror(errno));
    return {};
}

bool is_inner_document(std::string_view uri) {
    // Blank and srcdoc frames share the origin of the page that made them, as do
    // blob addresses created by our page.
    return uri == "about:blank" || uri == "about:srcdoc" || uri.starts_with("blob:quellorn-app://localhost/");
}

bool is_web_link(std::string_view uri) { return uri.starts_with("https://") || uri.starts_with("http://"); }

// Everything the page shows comes from our scheme. A clicked web link opens in the
// user's browser; every other address, and every new window, is refused, so no
// foreign page ever runs where the command bridge is reachable.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    // A response decision is not a navigation decision, so it has to leave before the cast below.
    // FALSE hands it to WebKit's default handling.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* raw_uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A null address becomes the empty string, which is no web link; raw_uri is therefore non-null
    // wherever it is printed below.
    const std::string_view uri = raw_uri != nullptr ? raw_uri : "";

    // The type test matters: a new-window request for one of our own asset addresses skips this
    // branch and is refused further down.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && (is_asset_url(uri) || is_inner_document(uri))) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // Without a user gesture nothing is opened, so a script that merely sets the location to a web
    // address cannot launch the browser. Opened or not, the navigation inside the view is still
    // ignored.
    if (is_web_link(uri) && webkit_navigation_action_is_user_gesture(action)) {
        if (auto opened = platform::open_with_default_handler(uri); !opened)
            std::fprintf(stderr, "quellorn: cannot open %s: %s\n", raw_uri, opened.error().c_str());
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// Null tells WebKit that no new view was made, so a script's window.open gets no window.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace

std::expected<WebViewParts, std::string> create_web_view(const config::AppContext& context,
                                                         const WebViewOptions& options) {
    if (auto made = make_private_dir(options.data_dir); !made) return std::unexpected(made.error());
    if (auto made = make_private_dir(options.cache_dir); !made) return std::unexpected(made.error());

    // A data manager with real folders: without them WebKit keeps the page's
    // storage in memory and the user's preferences vanish with every restart.
    auto data_manager = adopt(webkit_website_data_manager_new("base-data-directory", options.data_dir.c_str(),
                                                              "base-cache-directory", options.cache_dir.c_str(),
                                                              nullptr));
    // On an early return the parts built so far are released with this object.
    WebViewParts parts;
    parts.context = adopt(webkit_web_context_new_with_website_data_manager(data_manager.get()));
    webkit_web_context_set_cache_model(parts.context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // The scheme belongs to the context, so it is registered before a view on that context can ask
    // for an asset.
    register_asset_scheme(parts.context.get(), *context.assets, context.config.content_security_policy);
    if (options.automation) webkit_web_context_set_automation_allowed(parts.context.get(), TRUE);

    parts.content = adopt(webkit_user_content_manager_new());
    // The handler is registered in the world kBridgeWorld, the same one bridge_script runs in;
    // page scripts in the default world do not see it.
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(parts.content.get(),
                                                                                 kMessageHandlerName, kBridgeWorld))
        return std::unexpected(std::string("cannot register the command bridge"));
    const std::string page_api = page_api_script(options.os_version, options.window_label);
    const std::string bridge = bridge_world_script();
    // Both scripts run at document start, before the page's own scripts, and only in the top
    // frame, so inner frames get neither. This one goes into the page's default world. The null
    // lists set no limit by address.
    WebKitUserScript* page_script =
        webkit_user_script_new(page_api.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    WebKitUserScript* bridge_script =
        webkit_user_script_new_for_world(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(parts.content.get(), page_script);
    webkit_user_content_manager_add_script(parts.content.get(), bridge_script);
    // The content manager holds its own references by now, so ours are dropped.
    webkit_user_script_unref(page_script);
    webkit_user_script_unref(bridge_script);

    const config::WindowConfig& window = context.config.main_window;
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, options.devtools);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, options.devtools);
    webkit_settings_set_enable_javascript(settings, !window.javascript_disabled);
    // The terminal and the editor copy and paste through the page's clipboard calls.
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    if (!options.compositing)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    // The context, the content manager and the automation flag can be set only while the view is
    // constructed, hence g_object_new with properties instead of setters afterwards.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", parts.context.get(),
                                              "user-content-manager", parts.content.get(), "settings", settings,
                                              "is-controlled-by-automation", options.automation ? TRUE : FALSE,
                                              nullptr));
    g_object_unref(settings);
    // A new widget starts with a floating reference. Sinking it makes that reference ours, so a
    // container that later takes the view adds its own instead of taking over this one.
    parts.view = GObjectPtr<WebKitWebView>(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
    return parts;
}

}  // namespace quellorn::host
