/*
 * Reads and writes one window's entry in a JSON file shared by all labels. Reading is strict: the
 * size is required, and a value out of range or of the wrong type discards the whole entry, so the
 * caller gets a complete state or none. Writing loads the current file, sets the one entry and
 * swaps the whole text in through a temporary file. Reading reports every problem as an empty
 * result, while writing returns an error text.
 */
#include "host/window_state.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "json/reader.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace quellorn::host {
namespace {

// Sizes and positions beyond these are no real screen's: the file was damaged.
constexpr double kMaxExtent = 100000;

std::optional<json::Value> read_json_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    auto value = json::parse(text.str());
    if (!value) return std::nullopt;
    return std::move(*value);
}

// The range is tested before rounding, so the conversion to int cannot overflow. With low 1 and
// high 100000, 800.6 gives 801, while 0.6 and 100000.4 are refused although they would round into
// range.
std::optional<int> whole_number(const json::Value& v, double low, double high) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.to_double();
    if (!std::isfinite(d) || d < low || d > high) return std::nullopt;
    return static_cast<int>(std::lround(d));
}

// A flag of the entry: absent keeps the default; anything but a boolean spoils the entry.
bool read_flag(const json::Value& entry, std::string_view key, bool& flag) {
    const json::Value* v = entry.find(key);
    if (v == nullptr) return true;
    if (!v->is_bool()) return false;
    flag = v->as_bool();
    return true;
}

// The temporary file sits beside the target because rename is atomic only within one file system.
// The process id in its name keeps two running processes from writing to the same one.
std::expected<void, std::string> replace_file(const std::filesystem::path& file, const std::string& content) {
    const std::filesystem::path temporary = file.string() + ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected("cannot write " + temporary.string() + ": " + std::strerror(errno));
    std::size_t written = 0;
    int error = 0;
    // write may take only part of the data: of 300 bytes it may accept 200, and the next round
    // then sends the remaining 100 from offset 200. An interrupted call is repeated.
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a power loss could leave the new name on
    // an empty file. The first error is the one kept, and the descriptor is closed in either case.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), file.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        return std::unexpected("cannot write " + file.string() + ": " + std::strerror(error));
    }
    return {};
}

}  // namespace

std::optional<WindowState> read_window_state(const std::filesystem::path& file, std::string_view label) {
    auto root = read_json_file(file);
    if (!root) return std::nullopt;
    const json::Value* entry = root->find(label);
    if (entry == nullptr || !entry->is_object()) return std::nullopt;

    WindowState state;
    const json::Value* width = entry->find("width");
    const json::Value* height = entry->find("height");
    if (width == nullptr || height == nullptr) return std::nullopt;
    auto w = whole_number(*width, 1, kMaxExtent);
    auto h = whole_number(*height, 1, kMaxExtent);
    if (!w || !h) return std::nullopt;
    state.width = *w;
    state.height = *h;

    const json::Value* x = entry->find("x");
    const json::Value* y = entry->find("y");
    // A position counts only as a pair: with x alone, or with either one null, both stay unset and
    // the entry is still good. Two non-null values of which one is unusable spoil the entry.
    if (x != nullptr && y != nullptr && !x->is_null() && !y->is_null()) {
        state.x = whole_number(*x, -kMaxExtent, kMaxExtent);
        state.y = whole_number(*y, -kMaxExtent, kMaxExtent);
        if (!state.x || !state.y) return std::nullopt;
    }
    if (!read_flag(*entry, "maximized", state.maximized) || !read_flag(*entry, "visible", state.visible) ||
        !read_flag(*entry, "decorated", state.decorated) || !read_flag(*entry, "fullscreen", state.fullscreen))
        return std::nullopt;
    return state;
}

std::expected<void, std::string> write_window_state(const std::filesystem::path& file, std::string_view label,
                                                    const WindowState& state) {
    json::Value root = json::Object{};
    // A missing, damaged or non-object file is no error here; writing then starts from an empty
    // object.
    if (auto existing = read_json_file(file); existing && existing->is_object()) root = std::move(*existing);

    // Built afresh, not merged with the old entry; x and y are written only when both are known.
    json::Value entry = json::Object{};
    entry.set("width", state.width);
    entry.set("height", state.height);
    if (state.x && state.y) {
        entry.set("x", *state.x);
        entry.set("y", *state.y);
    }
    entry.set("maximized", state.maximized);
    entry.set("visible", state.visible);
    entry.set("decorated", state.decorated);
    entry.set("fullscreen", state.fullscreen);
    root.set(std::string(label), std::move(entry));

    std::error_code ec;
    // The result is not checked here: if the folder is still missing, opening the temporary file
    // in replace_file fails and reports it.
    std::filesystem::create_directories(file.parent_path(), ec);
    return replace_file(file, json::to_string(root));
}

}  // namespace quellorn::host
