// The shell's own small commands: is the backend there, how much memory does it
// use, open a web address, show a file in its folder, ask the editor to open a file.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/app_handle.hpp"

namespace quellorn::shell {

struct PingResult {
    bool ok = true;
    std::string version;
};

struct SelfMemorySample {
    std::uint64_t rss_bytes = 0;
    std::int64_t ts_ms = 0;
};

// Payload of the event "editor:open-at".
struct EditorOpenAt {
    std::string file_path;
    std::uint32_t line = 1;
    std::uint32_t column = 1;
};

void write_json(std::string& out, const PingResult& r);
void write_json(std::string& out, const SelfMemorySample& s);
void write_json(std::string& out, const EditorOpenAt& e);

// Hands one text to the desktop (injected so tests can watch what is handed over).
using Launcher = std::function<std::expected<void, std::string>(std::string_view)>;

PingResult ping();

[[nodiscard]] std::expected<SelfMemorySample, std::string> sample_self_memory();

// Opens an http(s) address in the default browser; anything else is refused.
[[nodiscard]] std::expected<void, std::string> open_external_url(std::string_view url, const Launcher& open);

// Shows an existing file or folder in the file manager (a file is never launched).
[[nodiscard]] std::expected<void, std::string> reveal_path(std::string_view path, const Launcher& reveal);

// Asks the page's editor to open `file_path` at a 1-based line and column.
[[nodiscard]]
std::expected<void, std::string> editor_open_at(runtime::AppHandle& app, std::string_view file_path,
                                                              std::optional<std::uint32_t> line,
                                                              std::optional<std::uint32_t> column);

}  // namespace quellorn::shell
