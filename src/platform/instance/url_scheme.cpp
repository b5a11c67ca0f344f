/*
 * Makes the given program the user's handler for its link scheme in two steps: it writes a desktop
 * entry, then names that entry in mimeapps.list. The second step reads the current list, has the
 * text edited in memory and writes the result back whole. Errors travel up as text, and the first
 * one ends the work.
 */
#include "platform/instance/url_scheme.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/instance/atomic_file.hpp"
#include "platform/instance/desktop_entry.hpp"
#include "platform/instance/mimeapps.hpp"
#include "platform/xdg_dirs.hpp"
#include "util/unique_fd.hpp"
#include "util/utf8.hpp"

namespace quellorn::platform {
namespace {

std::expected<void, std::string> ensure_dir(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return std::unexpected("cannot create " + dir.string() + ": " + ec.message());
    return {};
}

// A missing file counts as empty text, so a first registration starts from nothing. Every other
// failure is an error, since the caller writes back what it gets here and would otherwise lose the
// user's existing entries.
std::expected<std::string, std::string> read_if_present(const std::filesystem::path& path) {
    util::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT) return std::string();
        return std::unexpected("cannot read " + path.string() + ": " + std::strerror(errno));
    }
    std::string contents;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0) return contents;
        if (n > 0) {
            contents.append(buffer, static_cast<std::size_t>(n));
        } else if (errno != EINTR) {
            // An interrupted read falls through and is tried again; what was already collected is
            // kept.
            return std::unexpected("cannot read " + path.string() + ": " + std::strerror(errno));
        }
    }
}

std::expected<void, std::string> write_desktop_entry(const std::filesystem::path& exe_path) {
    auto data_home = xdg_base_dir("XDG_DATA_HOME", ".local/share");
    if (!data_home) return std::unexpected(data_home.error());
    const auto dir = *data_home / "applications";
    if (auto made = ensure_dir(dir); !made) return made;
    return write_file_atomically(dir / kDesktopFileName, scheme_handler_desktop_entry(exe_path.native()), 0644);
}

std::expected<void, std::string> set_default_handler() {
    auto config_home = xdg_base_dir("XDG_CONFIG_HOME", ".config");
    if (!config_home) return std::unexpected(config_home.error());
    if (auto made = ensure_dir(*config_home); !made) return made;
    auto path = *config_home / "mimeapps.list";
    // Many people keep this file as a link into a folder of their own; the link stays a
    // link and its target is what changes.
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        // From here on `path` is the link's final target, used for reading, for the mode and for
        // writing. A link whose target does not exist fails here, and nothing is written.
        path = std::filesystem::canonical(path, ec);
        if (ec)
            return std::unexpected("cannot follow " + (*config_home / "mimeapps.list").string() + ": " + ec.message());
    }

    auto existing = read_if_present(path);
    if (!existing) return std::unexpected(existing.error());
    mode_t mode = 0644;
    // An existing file keeps its permission bits: a list with mode 0600 is written with 0600
    // again, not widened to the 0644 meant for a new one.
    if (struct stat st{}; ::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
    return write_file_atomically(path, with_default_application(*existing, kSchemeMimeType, kDesktopFileName), mode);
}

}  // namespace

// The link is read anew at each call, and the path must still name a regular file, so the result
// can be passed on to register_url_scheme().
std::expected<std::filesystem::path, std::string> running_executable_path() {
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::unexpected("executable path unknown: " + ec.message());
    // A replaced or removed program file shows as "<path> (deleted)": no path to register.
    if (!std::filesystem::is_regular_file(path, ec)) return std::unexpected("executable " + path.string() + " is gone");
    return path;
}

std::expected<void, std::string> register_url_scheme(const std::filesystem::path& exe_path) {
    if (!exe_path.is_absolute()) return std::unexpected("executable path " + exe_path.string() + " is not absolute");
    // Desktop entries are UTF-8 text; any other path could not be read back.
    if (!util::is_valid_utf8(exe_path.native())) return std::unexpected(std::string("executable path is not valid UTF-8"));
    // The desktop entry comes first, so that the defaults list is not pointed at an entry that
    // could not be written.
    if (auto written = write_desktop_entry(exe_path); !written) return written;
    return set_default_handler();
}

}  // namespace quellorn::platform
