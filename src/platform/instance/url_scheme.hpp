// Registers this program as the handler of "quellorn://" links for the current user.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace quellorn::platform {

// The running program file, from /proc/self/exe.
[[nodiscard]] std::expected<std::filesystem::path, std::string> running_executable_path();

// Writes $XDG_DATA_HOME/applications/quellorn.desktop for `exe_path`, then makes it the
// default handler of x-scheme-handler/quellorn in $XDG_CONFIG_HOME/mimeapps.list. Each
// file is replaced atomically; the first failure stops the registration and is returned.
// Start-up runs it at every start and ignores the error: links then keep whatever
// handler they had.
[[nodiscard]] std::expected<void, std::string> register_url_scheme(const std::filesystem::path& exe_path);

}  // namespace quellorn::platform
