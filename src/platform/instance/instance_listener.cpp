#include "platform/instance/instance_listener.hpp"

#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/instance/peer_credentials.hpp"
#include "platform/instance/unix_socket.hpp"

namespace quellorn::platform {

InstanceListener::InstanceListener(util::UniqueFd lock, util::UniqueFd listening_socket, std::filesystem::path socket_path)
    : lock_(std::move(lock)), listening_(std::move(listening_socket)), socket_path_(std::move(socket_path)) {}

InstanceListener::~InstanceListener() {
    for (auto& connection : connections_)
        if (connection->source != 0) g_source_remove(connection->source);
    connections_.clear();
    if (listening_source_ != 0) g_source_remove(listening_source_);
    ::unlink(socket_path_.c_str());
    listening_.reset();
    lock_.reset();
}

void InstanceListener::start(std::function<void(HandOver)> on_hand_over) {
    on_hand_over_ = std::move(on_hand_over);
    if (listening_source_ == 0)
        listening_source_ = g_unix_fd_add(listening_.get(), G_IO_IN, &InstanceListener::on_incoming, this);
}

gboolean InstanceListener::on_incoming(gint, GIOCondition, gpointer self) {
    static_cast<InstanceListener*>(self)->accept_pending();
    return G_SOURCE_CONTINUE;
}

void InstanceListener::accept_pending() {
    for (;;) {
        util::UniqueFd fd(::accept4(listening_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // EAGAIN: the backlog is empty
        }
        const auto peer = read_peer_credentials(fd.get());
        if (!peer || !peer_may_hand_over(*peer, ::geteuid())) {
            std::fprintf(stderr, "quellorn: refused a hand-over from uid %ld\n",
                         peer ? static_cast<long>(peer->uid) : -1L);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->owner = this;
        connection->fd = std::move(fd);
        const auto readable = static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR);
        connection->source =
            g_unix_fd_add(connection->fd.get(), readable, &InstanceListener::on_readable, connection.get());
        connections_.push_back(std::move(connection));
    }
}

gboolean InstanceListener::on_readable(gint, GIOCondition, gpointer data) {
    auto& connection = *static_cast<Connection*>(data);
    InstanceListener& self = *connection.owner;
    const auto state = self.read_from(connection);
    if (state == ReadState::waiting) return G_SOURCE_CONTINUE;

    // Finished, one way or the other; the source ends with this return. The connection
    // leaves the list first so that a nested main loop inside the callback never sees it.
    connection.source = 0;
    std::unique_ptr<Connection> finished = self.release(connection);
    if (state == ReadState::refused) return G_SOURCE_REMOVE;
    auto hand_over = decode_hand_over(finished->received);
    if (!hand_over) {
        std::fprintf(stderr, "quellorn: refused a hand-over: %s\n", hand_over.error().c_str());
        return G_SOURCE_REMOVE;
    }
    if (self.on_hand_over_) self.on_hand_over_(std::move(*hand_over));
    send_all(finished->fd.get(), std::string_view("\x01", 1));
    return G_SOURCE_REMOVE;
}

InstanceListener::ReadState InstanceListener::read_from(Connection& connection) {
    for (;;) {
        std::size_t wanted = kHandOverHeaderSize;
        if (connection.received.size() >= kHandOverHeaderSize) {
            // Checked before the payload is read, so that an oversized frame costs nothing.
            const auto payload =
                parse_hand_over_header(std::string_view(connection.received).substr(0, kHandOverHeaderSize));
            if (!payload) {
                std::fprintf(stderr, "quellorn: refused a hand-over: %s\n", payload.error().c_str());
                return ReadState::refused;
            }
            wanted += *payload;
        }
        if (connection.received.size() == wanted) return ReadState::complete;

        char buffer[65536];
        const std::size_t chunk = std::min(sizeof buffer, wanted - connection.received.size());
        const ssize_t n = ::recv(connection.fd.get(), buffer, chunk, 0);
        if (n > 0) {
            connection.received.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return ReadState::waiting;
        // The sender went away before its frame was complete.
        return ReadState::refused;
    }
}

std::unique_ptr<InstanceListener::Connection> InstanceListener::release(Connection& connection) {
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        if (it->get() == &connection) {
            auto owned = std::move(*it);
            connections_.erase(it);
            return owned;
        }
    }
    return nullptr;
}

}  // namespace quellorn::platform
