// Who is at the other end of a Unix socket.
#pragma once

#include <sys/types.h>

#include <expected>
#include <string>

namespace quellorn::platform {

struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

[[nodiscard]] std::expected<PeerCredentials, std::string> read_peer_credentials(int socket_fd);

// Only our own user may hand a start over: the links it carries sign this user in.
bool peer_may_hand_over(const PeerCredentials& peer, uid_t own_uid);

}  // namespace quellorn::platform
