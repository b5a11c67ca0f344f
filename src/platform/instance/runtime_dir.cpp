/*
 * Picks and vets the folder for the instance lock and socket. The folder under the XDG runtime
 * directory is tried first, and any failure there, from an overlong path to wrong permissions,
 * leads to a per-user folder in the temp directory. Only the second attempt's error reaches the
 * caller.
 */
#include "platform/instance/runtime_dir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "util/unique_fd.hpp"

namespace quellorn::platform {
namespace {

std::string errno_text(const std::filesystem::path& path, const char* what) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

// The socket's path must fit into a socket address.
bool socket_path_fits(const std::filesystem::path& dir) {
    // The 1 is for the slash, and the strict comparison leaves room for the terminating NUL.
    return dir.native().size() + 1 + std::strlen(kInstanceSocketName) < sizeof(sockaddr_un{}.sun_path);
}

std::expected<std::filesystem::path, std::string> ensure_private_dir(const std::filesystem::path& dir) {
    if (!socket_path_fits(dir)) return std::unexpected(dir.string() + " is too long for a socket path");
    // An existing name passes here whatever it is; the checks below decide whether it is usable.
    // Parent folders are not created, so a missing parent is an error.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(errno_text(dir, "cannot create"));
    // Opened without following links, then checked through the descriptor, so that the
    // folder checked is the folder found.
    util::UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return std::unexpected(errno_text(dir, "cannot open folder"));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(errno_text(dir, "cannot inspect"));
    if (st.st_uid != ::geteuid()) return std::unexpected(dir.string() + " belongs to another user");
    // Any group or other bit is enough to refuse: 0750 & 077 leaves 050, while 0700 leaves 0.
    if ((st.st_mode & 077) != 0) return std::unexpected(dir.string() + " is open to other users");
    return dir;
}

}  // namespace

std::expected<std::filesystem::path, std::string> private_runtime_dir_from(const char* xdg_runtime_dir,
                                                                           const std::filesystem::path& tmp_dir) {
    if (xdg_runtime_dir != nullptr && xdg_runtime_dir[0] == '/') {
        if (auto dir = ensure_private_dir(std::filesystem::path(xdg_runtime_dir) / "quellorn")) return dir;
    }
    return ensure_private_dir(tmp_dir / ("quellorn-" + std::to_string(::getuid())));
}

std::expected<std::filesystem::path, std::string> private_runtime_dir() {
    return private_runtime_dir_from(std::getenv("XDG_RUNTIME_DIR"), "/tmp");
}

}  // namespace quellorn::platform
