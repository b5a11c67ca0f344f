// The program's per-user folders, after the XDG base-directory rules.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace quellorn::platform {

// Each of the program's folders is private to its owner: created with mode 0700
// when missing, and an existing one loses any rights of group and others.

// $XDG_DATA_HOME/quellorn (default ~/.local/share/quellorn): database, attachments,
// web view storage.
[[nodiscard]] std::expected<std::filesystem::path, std::string> app_data_dir();

// $XDG_CONFIG_HOME/quellorn (default ~/.config/quellorn): key bindings, window state.
[[nodiscard]] std::expected<std::filesystem::path, std::string> app_config_dir();

// $XDG_CACHE_HOME/quellorn (default ~/.cache/quellorn).
[[nodiscard]] std::expected<std::filesystem::path, std::string> app_cache_dir();

// An XDG base folder: $`variable` when it holds an absolute path, else
// `fallback_under_home` inside the home folder. Nothing is created.
[[nodiscard]] std::expected<std::filesystem::path, std::string> xdg_base_dir(const char* variable, const char* fallback_under_home);

// The user's home folder: $HOME, else the account's entry in the password database.
[[nodiscard]] std::expected<std::filesystem::path, std::string> home_dir();

}  // namespace quellorn::platform
