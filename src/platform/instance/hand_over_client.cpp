/*
 * Performs one hand-over as a blocking exchange: connect, send the whole frame, wait for one byte.
 * Failures up to and including the connect report no_listener, apart from an oversized frame;
 * later ones report not_acknowledged, because by then something had accepted the connection or it
 * was waiting in the backlog.
 */
#include "platform/instance/hand_over_client.hpp"

#include <sys/socket.h>

#include <cerrno>

#include "platform/instance/unix_socket.hpp"
#include "util/unique_fd.hpp"

namespace quellorn::platform {

HandOverOutcome send_hand_over(const std::filesystem::path& socket_path, const HandOver& hand_over) {
    const auto address = unix_socket_address(socket_path);
    if (!address) return HandOverOutcome::no_listener;
    const std::string frame = encode_hand_over(hand_over);
    // A frame the receiver would refuse unread is not sent at all.
    if (frame.size() - kHandOverHeaderSize > kMaxHandOverPayload) return HandOverOutcome::not_acknowledged;

    util::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return HandOverOutcome::no_listener;
    int connected = 0;
    do {
        connected = ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    } while (connected != 0 && errno == EINTR);
    if (connected != 0) return HandOverOutcome::no_listener;

    if (!send_all(fd.get(), frame)) return HandOverOutcome::not_acknowledged;

    char ack = 0;
    ssize_t received = 0;
    do {
        received = ::recv(fd.get(), &ack, 1, 0);
    } while (received < 0 && errno == EINTR);
    // A result of 0 means the other side closed without answering. The value of the byte is not
    // examined, just its arrival.
    return received == 1 ? HandOverOutcome::acknowledged : HandOverOutcome::not_acknowledged;
}

}  // namespace quellorn::platform
