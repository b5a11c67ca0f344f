#include "config/allow_list.hpp"

#include <algorithm>
#include <array>

#include "config/app_context.hpp"

namespace quellorn::config {

namespace {

// Grouped the way the grants are given: the host's core defaults, then the single grants
// for window control, the folder picker, deep links and the two operating-system queries.
// Everything missing here is refused, among it window|maximize, dialog|save and
// dialog|message, os|hostname, every window-state command and deep-link|register.
constexpr std::array<std::string_view, 101> kGrantedCommands{
    // app: core default
    "plugin:app|bundle_type", "plugin:app|host_version", "plugin:app|identifier", "plugin:app|name",
    "plugin:app|register_listener", "plugin:app|remove_listener", "plugin:app|supports_multiple_windows",
    "plugin:app|version",
    // deep-link: the plugin's default set
    "plugin:deep-link|get_current",
    // dialog: the folder and file picker only
    "plugin:dialog|open",
    // event: core default
    "plugin:event|emit", "plugin:event|emit_to", "plugin:event|listen", "plugin:event|unlisten",
    // image: core default
    "plugin:image|from_bytes", "plugin:image|from_path", "plugin:image|new", "plugin:image|rgba", "plugin:image|size",
    // menu: core default
    "plugin:menu|append", "plugin:menu|create_default", "plugin:menu|get", "plugin:menu|insert",
    "plugin:menu|is_checked", "plugin:menu|is_enabled", "plugin:menu|items", "plugin:menu|new", "plugin:menu|popup",
    "plugin:menu|prepend", "plugin:menu|remove", "plugin:menu|remove_at", "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu", "plugin:menu|set_as_help_menu_for_nsapp", "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp", "plugin:menu|set_checked", "plugin:menu|set_enabled",
    "plugin:menu|set_icon", "plugin:menu|set_text", "plugin:menu|text",
    // os: two single grants
    "plugin:os|platform", "plugin:os|version",
    // path: core default
    "plugin:path|basename", "plugin:path|dirname", "plugin:path|extname", "plugin:path|is_absolute",
    "plugin:path|join", "plugin:path|normalize", "plugin:path|resolve", "plugin:path|resolve_directory",
    // resources: core default
    "plugin:resources|close",
    // tray: core default
    "plugin:tray|get_by_id", "plugin:tray|new", "plugin:tray|remove_by_id", "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template", "plugin:tray|set_icon_with_as_template", "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click", "plugin:tray|set_temp_dir_path", "plugin:tray|set_title",
    "plugin:tray|set_tooltip", "plugin:tray|set_visible",
    // webview: core default
    "plugin:webview|get_all_webviews", "plugin:webview|internal_toggle_devtools", "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    // window: core default
    "plugin:window|activity_name", "plugin:window|available_monitors", "plugin:window|current_monitor",
    "plugin:window|cursor_position", "plugin:window|get_all_windows", "plugin:window|inner_position",
    "plugin:window|inner_size", "plugin:window|internal_toggle_maximize", "plugin:window|is_always_on_top",
    "plugin:window|is_closable", "plugin:window|is_decorated", "plugin:window|is_enabled", "plugin:window|is_focused",
    "plugin:window|is_fullscreen", "plugin:window|is_maximizable", "plugin:window|is_maximized",
    "plugin:window|is_minimizable", "plugin:window|is_minimized", "plugin:window|is_resizable",
    "plugin:window|is_visible", "plugin:window|monitor_from_point", "plugin:window|outer_position",
    "plugin:window|outer_size", "plugin:window|primary_monitor", "plugin:window|scale_factor",
    "plugin:window|scene_identifier", "plugin:window|theme", "plugin:window|title",
    // window: single grants for the page's own title bar and the fullscreen command
    "plugin:window|close", "plugin:window|minimize", "plugin:window|set_fullscreen", "plugin:window|start_dragging",
    "plugin:window|toggle_maximize",
};

consteval auto sorted_commands() {
    auto names = kGrantedCommands;
    std::sort(names.begin(), names.end());
    return names;
}

constexpr auto kAllowedCommands = sorted_commands();

static_assert(std::adjacent_find(kAllowedCommands.begin(), kAllowedCommands.end()) == kAllowedCommands.end(),
              "a host command is granted twice");

}  // namespace

std::span<const std::string_view> allowed_host_commands() { return kAllowedCommands; }

bool host_command_allowed(std::string_view full_name, std::string_view window_label, bool from_local_content) {
    // Remote content is granted nothing, and the grant names only the main window.
    if (!from_local_content || window_label != kMainWindowLabel) return false;
    return std::binary_search(kAllowedCommands.begin(), kAllowedCommands.end(), full_name);
}

}  // namespace quellorn::config
