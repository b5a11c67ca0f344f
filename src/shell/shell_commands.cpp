/*
 * Implements the shell's commands, each a free function that reports failure as a plain text. The
 * two that reach the desktop trim their argument, check it and only then call the injected
 * launcher, so a refused text never gets that far. The editor command normalises its position,
 * turns the payload into JSON with the matching write_json overload and emits it as an event
 * through the app handle.
 */
#include "shell/shell_commands.hpp"

#include <sys/stat.h>

#include <chrono>

#include "config/app_context.hpp"
#include "json/writer.hpp"
#include "platform/process_memory.hpp"
#include "util/text.hpp"

namespace quellorn::shell {

void write_json(std::string& out, const PingResult& r) {
    json::ObjectWriter(out).field("ok", r.ok).field("version", r.version).end();
}

void write_json(std::string& out, const SelfMemorySample& s) {
    json::ObjectWriter(out).field("rss_bytes", s.rss_bytes).field("ts_ms", s.ts_ms).end();
}

void write_json(std::string& out, const EditorOpenAt& e) {
    json::ObjectWriter(out).field("file_path", e.file_path).field("line", e.line).field("column", e.column).end();
}

PingResult ping() { return PingResult{true, std::string(config::kVersion)}; }

std::expected<SelfMemorySample, std::string> sample_self_memory() {
    auto rss = platform::self_resident_bytes();
    // A missing reading becomes an error, so a sample never carries a made-up zero.
    if (!rss) return std::unexpected(std::string("current process not observable"));
    // Wall-clock time since the Unix epoch, so consecutive samples can step backwards when the
    // system clock is set.
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return SelfMemorySample{*rss, std::chrono::duration_cast<std::chrono::milliseconds>(now).count()};
}

std::expected<void, std::string> open_external_url(std::string_view url, const Launcher& open) {
    auto trimmed = util::trim(url);
    // Byte-exact and case-sensitive on purpose: only the two plain web schemes pass.
    if (!trimmed.starts_with("https://") && !trimmed.starts_with("http://"))
        return std::unexpected(std::string("only http(s) URLs may be opened"));
    return open(trimmed);
}

std::expected<void, std::string> reveal_path(std::string_view path, const Launcher& reveal) {
    auto trimmed = util::trim(path);
    if (trimmed.empty()) return std::unexpected(std::string("path is empty"));
    struct stat st {};
    // stat follows links, so a link whose target is gone is refused too.
    if (::stat(std::string(trimmed).c_str(), &st) != 0)
        return std::unexpected("path does not exist: " + std::string(trimmed));
    return reveal(trimmed);
}

std::expected<void, std::string> editor_open_at(runtime::AppHandle& app, std::string_view file_path,
                                                std::optional<std::uint32_t> line, std::optional<std::uint32_t> column) {
    auto trimmed = util::trim(file_path);
    if (trimmed.empty()) return std::unexpected(std::string("file_path is empty"));
    // Positions are 1-based; an absent or zero value means the first line or column.
    EditorOpenAt payload{std::string(trimmed), line.value_or(1), column.value_or(1)};
    // value_or covers just the absent case; a zero sent explicitly is raised to 1 here.
    if (payload.line == 0) payload.line = 1;
    if (payload.column == 0) payload.column = 1;
    std::string text;
    write_json(text, payload);
    return app.emit("editor:open-at", std::move(text));
}

}  // namespace quellorn::shell
