/*
 * Decides where a call from the page goes by its name alone and runs nothing itself. route_command
 * hands names without the "plugin:" prefix to the program's dispatcher, asks the allow list about
 * the rest, and then looks the name up in a fixed table that is also offered to callers as a span.
 */
#include "host/host_routing.hpp"

#include <array>

#include "config/allow_list.hpp"

namespace quellorn::host {
namespace {

using enum HostCommand;

// The size must follow the entries: one too many does not compile, one too few leaves a pair with
// an empty name at the end.
constexpr std::array<std::pair<std::string_view, HostCommand>, 36> kImplemented{{
    {"plugin:app|name", AppName},
    {"plugin:app|version", AppVersion},
    {"plugin:app|identifier", AppIdentifier},
    {"plugin:app|host_version", AppHostVersion},
    {"plugin:deep-link|get_current", DeepLinkGetCurrent},
    {"plugin:dialog|open", DialogOpen},
    {"plugin:event|listen", EventListen},
    {"plugin:event|unlisten", EventUnlisten},
    {"plugin:event|emit", EventEmit},
    {"plugin:event|emit_to", EventEmitTo},
    {"plugin:os|platform", OsPlatform},
    {"plugin:os|version", OsVersion},
    {"plugin:window|minimize", WindowMinimize},
    {"plugin:window|toggle_maximize", WindowToggleMaximize},
    // What the host's own drag region asks for on a double click; same effect.
    {"plugin:window|internal_toggle_maximize", WindowToggleMaximize},
    {"plugin:window|close", WindowClose},
    {"plugin:window|start_dragging", WindowStartDragging},
    {"plugin:window|set_fullscreen", WindowSetFullscreen},
    {"plugin:window|is_maximized", WindowIsMaximized},
    {"plugin:window|is_fullscreen", WindowIsFullscreen},
    {"plugin:window|is_focused", WindowIsFocused},
    {"plugin:window|is_minimized", WindowIsMinimized},
    {"plugin:window|is_visible", WindowIsVisible},
    {"plugin:window|is_decorated", WindowIsDecorated},
    {"plugin:window|is_resizable", WindowIsResizable},
    {"plugin:window|is_closable", WindowIsClosable},
    {"plugin:window|is_maximizable", WindowIsMaximizable},
    {"plugin:window|is_minimizable", WindowIsMinimizable},
    {"plugin:window|is_enabled", WindowIsEnabled},
    {"plugin:window|is_always_on_top", WindowIsAlwaysOnTop},
    {"plugin:window|title", WindowTitle},
    {"plugin:window|inner_size", WindowInnerSize},
    {"plugin:window|outer_size", WindowOuterSize},
    {"plugin:window|inner_position", WindowInnerPosition},
    {"plugin:window|outer_position", WindowOuterPosition},
    {"plugin:window|scale_factor", WindowScaleFactor},
}};


}  // namespace

// Views the static table, so the span stays valid. WindowToggleMaximize appears twice, under two
// names.
std::span<const std::pair<std::string_view, HostCommand>> implemented_host_commands() { return kImplemented; }

Route route_command(std::string_view name, std::string_view window_label, bool from_local_content) {
    if (!name.starts_with("plugin:")) return OwnCommand{};
    // Comes before the table lookup, so a name that is not granted is refused in the same words
    // whether or not it is implemented.
    if (!config::host_command_allowed(name, window_label, from_local_content))
        return RefusedCommand{std::string(name) + " not allowed"};
    // Names must match exactly, including case; "plugin:window|title" gives WindowTitle.
    for (const auto& [full_name, command] : kImplemented)
        if (full_name == name) return command;
    return UnsupportedCommand{std::string(name) + " is not supported by this host"};
}

}  // namespace quellorn::host
