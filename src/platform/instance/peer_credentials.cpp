/*
 * Asks the kernel which process and user is at the other end of a socket, and compares that user
 * with our own.
 */
#include "platform/instance/peer_credentials.hpp"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace quellorn::platform {

std::expected<PeerCredentials, std::string> read_peer_credentials(int socket_fd) {
    struct ucred cred {};
    socklen_t size = sizeof cred;
    // The kernel writes back the length it filled in; any other length is refused.
    if (::getsockopt(socket_fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred)
        return std::unexpected(std::string("cannot read the peer's credentials: ") + std::strerror(errno));
    return PeerCredentials{cred.pid, cred.uid, cred.gid};
}

bool peer_may_hand_over(const PeerCredentials& peer, uid_t own_uid) { return peer.uid == own_uid; }

}  // namespace quellorn::platform
