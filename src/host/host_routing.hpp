// Where a call from the page goes: to the program's own dispatcher, to one of the
// host commands we carry out, or back as refused. Decided before anything runs.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace quellorn::host {

enum class HostCommand {
    AppName,
    AppVersion,
    AppIdentifier,
    AppHostVersion,
    DeepLinkGetCurrent,
    DialogOpen,
    EventListen,
    EventUnlisten,
    EventEmit,
    EventEmitTo,
    OsPlatform,
    OsVersion,
    WindowMinimize,
    WindowToggleMaximize,
    WindowClose,
    WindowStartDragging,
    WindowSetFullscreen,
    WindowIsMaximized,
    WindowIsFullscreen,
    WindowIsFocused,
    WindowIsMinimized,
    WindowIsVisible,
    WindowIsDecorated,
    WindowIsResizable,
    WindowIsClosable,
    WindowIsMaximizable,
    WindowIsMinimizable,
    WindowIsEnabled,
    WindowIsAlwaysOnTop,
    WindowTitle,
    WindowInnerSize,
    WindowOuterSize,
    WindowInnerPosition,
    WindowOuterPosition,
    WindowScaleFactor,
};

// Not "plugin:...": the dispatcher's.
struct OwnCommand {
    friend bool operator==(const OwnCommand&, const OwnCommand&) = default;
};
// Not granted to this page.
struct RefusedCommand {
    std::string text;
    friend bool operator==(const RefusedCommand&, const RefusedCommand&) = default;
};
// Granted, but this host has no such feature.
struct UnsupportedCommand {
    std::string text;
    friend bool operator==(const UnsupportedCommand&, const UnsupportedCommand&) = default;
};

using Route = std::variant<OwnCommand, HostCommand, RefusedCommand, UnsupportedCommand>;

// `window_label` is the calling window, `from_local_content` whether its page was
// served from our own scheme.
Route route_command(std::string_view name, std::string_view window_label, bool from_local_content);

// Every host command this host carries out, by its full name.
std::span<const std::pair<std::string_view, HostCommand>> implemented_host_commands();

}  // namespace quellorn::host
