/*
 * Loads and saves the user's key bindings as a JSON list in the application's config folder.
 * Reading checks the bytes for valid UTF-8 before parsing them; saving formats the whole list and
 * swaps it in through a temporary file. The user-level functions only resolve the path and hand
 * over to the ones that take a file. Failures come back as text whose prefix tells the stage: "io:
 * " for the file system, "parse: " for the JSON and "config dir unavailable: " for the folder.
 */
#include "shell/keybindings.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include "json/decode.hpp"
#include "platform/xdg_dirs.hpp"
#include "util/utf8.hpp"

namespace quellorn::shell {

namespace {

constexpr const char* kFileName = "keybindings.json";

std::string io_error(int err) { return std::string("io: ") + std::strerror(err); }

// Temporary file beside the target, synced, then renamed over it: a reader never
// sees half a file, and a failed write leaves the old bindings in place.
std::expected<void, std::string> replace_file(const std::filesystem::path& file, std::string_view text) {
    std::random_device rd;
    // The random suffix keeps two writers from sharing a temporary file. Should the name exist all
    // the same, O_EXCL makes the open fail instead of overwriting it.
    const auto tmp = file.parent_path() / ("." + file.filename().string() + ".tmp." + std::to_string(rd()));
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return std::unexpected(io_error(errno));
    // The error number is passed by value, so it is saved before close and unlink can change
    // errno.
    auto fail = [&](int err) -> std::expected<void, std::string> {
        ::close(fd);
        ::unlink(tmp.c_str());
        return std::unexpected(io_error(err));
    };
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        // A write may take only part of the data: if 4096 of 10000 bytes go out, the next call
        // starts at offset 4096 with 5904 left.
        done += static_cast<std::size_t>(n);
    }
    // The sync must come before the rename, or a crash could leave the new name pointing at data
    // that never reached the disk.
    if (::fsync(fd) != 0) return fail(errno);
    // This failure does not go through fail, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return std::unexpected(io_error(err));
    }
    // The rename is atomic because both names lie in the same folder, and so on one file system.
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return std::unexpected(io_error(err));
    }
    return {};
}

std::expected<std::filesystem::path, std::string> bindings_path() {
    auto dir = platform::app_config_dir();
    if (!dir) return std::unexpected("config dir unavailable: " + dir.error());
    return *dir / kFileName;
}

}  // namespace

void write_json(std::string& out, const Keybinding& b, json::Layout layout) {
    json::ObjectWriter w(out, layout);
    w.field("id", b.id).field("command", b.command).field("chord", b.chord).field_if("when", b.when);
    w.end();
}

std::string format_bindings_file(const std::vector<Keybinding>& bindings) {
    std::string out;
    json::write_list(out, bindings, json::Layout::indented());
    return out;
}

std::expected<std::vector<Keybinding>, std::string> read_bindings_file(const std::filesystem::path& file) {
    std::error_code ec;
    (void)std::filesystem::status(file, ec);
    // A file that does not exist yet is normal and means no user bindings. Any other error from
    // the status query also gives the empty list.
    if (ec || !std::filesystem::exists(file, ec)) return std::vector<Keybinding>{};
    std::ifstream in(file, std::ios::binary);
    // Streams do not promise to set errno, so EIO stands in when it is zero.
    if (!in) return std::unexpected(io_error(errno ? errno : EIO));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::unexpected(io_error(errno ? errno : EIO));
    if (!util::is_valid_utf8(text)) return std::unexpected(std::string("io: stream did not contain valid UTF-8"));
    auto bindings = json::read_text<std::vector<Keybinding>>(text);
    if (!bindings) return std::unexpected("parse: " + bindings.error().to_string());
    return std::move(*bindings);
}

std::expected<void, std::string> write_bindings_file(const std::filesystem::path& file,
                                                     const std::vector<Keybinding>& bindings) {
    std::error_code ec;
    // A folder that already exists is no error here, so this serves the first save and all later
    // ones.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return std::unexpected("io: " + ec.message());
    return replace_file(file, format_bindings_file(bindings));
}

std::expected<std::vector<Keybinding>, std::string> read_user_bindings() {
    auto file = bindings_path();
    if (!file) return std::unexpected(file.error());
    return read_bindings_file(*file);
}

std::expected<void, std::string> write_user_bindings(const std::vector<Keybinding>& bindings) {
    auto file = bindings_path();
    if (!file) return std::unexpected(file.error());
    return write_bindings_file(*file, bindings);
}

}  // namespace quellorn::shell
