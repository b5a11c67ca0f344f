// Everything the host needs before the first window exists, fixed at build time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/embedded_assets.hpp"

namespace quellorn::config {

inline constexpr std::string_view kProductName = "Quellorn";
inline constexpr std::string_view kVersion = "0.7.10";
inline constexpr std::string_view kIdentifier = "dev.quellorn.desktop";
inline constexpr std::string_view kPackageName = "quellorn-desktop";
inline constexpr std::string_view kDeepLinkScheme = "quellorn";
inline constexpr std::string_view kMainWindowLabel = "main";

// The main window as the host creates it. Only what has a meaning for a GTK window
// is held; members that steer native controls of other platforms are left out.
struct WindowConfig {
    std::string label = "main";
    std::string url = "index.html";
    std::string title = "Quellorn";
    double width = 1440;
    double height = 900;
    double min_width = 1280;
    double min_height = 800;
    bool create = true;
    bool center = true;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool fullscreen = false;
    bool focus = true;
    bool focusable = true;
    bool transparent = false;
    bool maximized = false;
    bool visible = true;
    bool decorations = false;
    bool always_on_bottom = false;
    bool always_on_top = false;
    bool visible_on_all_workspaces = false;
    bool content_protected = false;
    bool skip_taskbar = false;
    bool shadow = true;
    bool incognito = false;
    bool zoom_hotkeys_enabled = false;
    bool drag_drop_enabled = true;
    bool javascript_disabled = false;
};

struct PackageInfo {
    std::string name;
    int major = 0, minor = 0, patch = 0;
    std::string description;
    std::string package_name;
};

struct BuiltInConfig {
    std::string product_name;
    std::string version;
    std::string identifier;
    WindowConfig main_window;
    std::string content_security_policy;  // four directives joined by "; "
    std::string deep_link_scheme;          // "quellorn"
    bool freeze_prototype = false;         // the page's built-in prototypes stay as they are
    std::string dev_url;                   // the front end's development server
    std::string frontend_dist;             // where the embedded files were built, relative to src/
    std::vector<std::string> bundle_icons;
    std::vector<std::string> external_binaries;  // programs expected beside the executable ("../bin/rg/rg")
    std::string deep_link_plugin_config;         // the deep-link plugin's settings as JSON
};

struct AppContext {
    BuiltInConfig config;
    PackageInfo package;
    const EmbeddedAssetSet* assets = nullptr;
    std::array<std::uint8_t, 32 * 32 * 4> default_window_icon_rgba{};  // straight RGBA, rows from the top
    std::span<const std::string_view> allowed_host_commands;           // sorted; see allow_list.hpp
};

// Builds the context from constants and the asset set; called once, on the
// start-up thread with the 8 MiB stack.
AppContext generate_context(const EmbeddedAssetSet& assets);

}  // namespace quellorn::config
