// The web view of the window "main" and its web context: persistent storage, the
// private asset scheme, the bridge scripts, and a guard that keeps the view on
// our own page.
#pragma once

#include <webkit2/webkit2.h>

#include <expected>
#include <filesystem>
#include <string>

#include "config/app_context.hpp"
#include "host/glib_handles.hpp"

namespace quellorn::host {

struct WebViewOptions {
    std::filesystem::path data_dir;   // local storage, IndexedDB, cookies: kept between runs
    std::filesystem::path cache_dir;
    bool automation = false;          // WebDriver may drive the view
    bool devtools = false;            // the inspector and the console on stdout
    bool compositing = true;          // composited with OpenGL (see host/compositing.hpp)
    std::string os_version;
    std::string window_label;
};

struct WebViewParts {
    GObjectPtr<WebKitWebContext> context;
    GObjectPtr<WebKitUserContentManager> content;
    GObjectPtr<WebKitWebView> view;  // our own reference; the window holds another
};

// Builds the context, the content manager (bridge scripts and the message handler
// in its own world) and the view. `context` must outlive the result.
[[nodiscard]]
std::expected<WebViewParts, std::string> create_web_view(const config::AppContext& context,
                                                         const WebViewOptions& options);

}  // namespace quellorn::host
