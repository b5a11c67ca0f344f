// The private folder that holds the single-instance lock and socket.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace quellorn::platform {

// $XDG_RUNTIME_DIR/quellorn, or /tmp/quellorn-<uid> when XDG_RUNTIME_DIR is unset or
// unusable. Created with mode 0700; an existing folder is used only when it is a real
// folder (not a symlink) owned by this user and closed to everyone else, since whoever
// can reach the socket receives the deep links of every later start.
[[nodiscard]] std::expected<std::filesystem::path, std::string> private_runtime_dir();

// The same choice with the inputs given, so that tests can point it at temp folders.
// `xdg_runtime_dir` may be null.
[[nodiscard]]
std::expected<std::filesystem::path, std::string> private_runtime_dir_from(const char* xdg_runtime_dir,
                                                                           const std::filesystem::path& tmp_dir);

// File names inside the folder.
inline constexpr const char* kInstanceLockName = "instance.lock";
inline constexpr const char* kInstanceSocketName = "instance.sock";

}  // namespace quellorn::platform
