/*
 * Builds Unix socket addresses and pushes a whole buffer through a stream socket.
 */
#include "platform/instance/unix_socket.hpp"

#include <cerrno>
#include <cstring>

namespace quellorn::platform {

std::optional<sockaddr_un> unix_socket_address(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string& text = path.native();
    // A path of exactly sun_path's size is refused too, because the copy below includes the
    // terminating NUL.
    if (text.size() >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A stream socket may accept only part of the buffer, so the loop goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

}  // namespace quellorn::platform
