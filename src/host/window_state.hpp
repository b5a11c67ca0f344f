// The window-state file: the main window's size, position, maximised, visible,
// decorations and full-screen flags, kept between runs in ".window-state.json"
// of the configuration folder as {"<label>": {...}}.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quellorn::host {

inline constexpr std::string_view kWindowStateFileName = ".window-state.json";

struct WindowState {
    // The window's inner size in logical pixels while it is neither maximised nor
    // full screen, so that leaving those states returns to it after a restart.
    int width = 0;
    int height = 0;
    // Its outer position then; absent where the display server does not tell it.
    std::optional<int> x;
    std::optional<int> y;
    bool maximized = false;
    bool visible = true;
    bool decorated = false;
    bool fullscreen = false;

    friend bool operator==(const WindowState&, const WindowState&) = default;
};

// The saved state of the window `label`, or nothing when the file is missing,
// unreadable, not our JSON or holds no usable entry for it (a damaged file must
// never keep the window from opening at its configured size).
std::optional<WindowState> read_window_state(const std::filesystem::path& file, std::string_view label);

// Stores `state` under `label`, keeping the other windows' entries. The file is
// replaced atomically (a temporary file renamed over it), so a crash mid-write
// leaves the previous state, never half a file.
[[nodiscard]]
std::expected<void, std::string> write_window_state(const std::filesystem::path& file, std::string_view label,
                                                    const WindowState& state);

}  // namespace quellorn::host
