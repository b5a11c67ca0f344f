/*
 * Accepts hand-overs on a listening Unix socket from GLib main-loop sources, without blocking on a
 * slow sender. Each accepted connection has a readable source and a deadline timer; bytes collect
 * in it until the frame is complete, then it is decoded, passed to the callback and acknowledged.
 * Accepting stops at the connection limit or when descriptors run out, and resumes when a
 * connection is released or the pause timer fires. A source id of 0 means that no such source
 * exists, and callbacks clear their id before their source ends.
 */
#include "platform/instance/instance_listener.hpp"

#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/instance/peer_credentials.hpp"
#include "platform/instance/unix_socket.hpp"

namespace quellorn::platform {

InstanceListener::InstanceListener(util::UniqueFd lock, util::UniqueFd listening_socket, std::filesystem::path socket_path,
                                   Limits limits)
    : lock_(std::move(lock)),
      listening_(std::move(listening_socket)),
      socket_path_(std::move(socket_path)),
      limits_(limits) {}

// The sources hold raw pointers to this object and its connections, so they are removed before
// anything they point to is freed. The socket file is unlinked while the lock is still held; after
// the lock is released, another process could already have put its own socket at that path.
InstanceListener::~InstanceListener() {
    for (auto& connection : connections_) {
        if (connection->source != 0) g_source_remove(connection->source);
        if (connection->deadline_source != 0) g_source_remove(connection->deadline_source);
    }
    connections_.clear();
    stop_watching_listening();
    if (pause_source_ != 0) g_source_remove(pause_source_);
    ::unlink(socket_path_.c_str());
    listening_.reset();
    lock_.reset();
}

// Nothing is accepted before this call. The callback is stored first, so it is in place when the
// first connection is handled.
void InstanceListener::start(std::function<void(HandOver)> on_hand_over) {
    on_hand_over_ = std::move(on_hand_over);
    started_ = true;
    watch_listening();
}

void InstanceListener::watch_listening() {
    // Can be called at any time: it does nothing before start, while already watching, or during a
    // pause, so callers need not know the current state.
    if (!started_ || listening_source_ != 0 || pause_source_ != 0) return;
    if (connections_.size() >= limits_.max_connections) return;
    listening_source_ = g_unix_fd_add(listening_.get(), G_IO_IN, &InstanceListener::on_incoming, this);
}

void InstanceListener::stop_watching_listening() {
    if (listening_source_ != 0) g_source_remove(listening_source_);
    listening_source_ = 0;
}

void InstanceListener::pause_accepting() {
    stop_watching_listening();
    if (pause_source_ != 0) return;
    pause_source_ = g_timeout_add(static_cast<guint>(limits_.pause_without_descriptors.count()), [](gpointer self) -> gboolean {
        auto* listener = static_cast<InstanceListener*>(self);
        // Cleared first, because watch_listening refuses to act while a pause is recorded.
        listener->pause_source_ = 0;
        listener->watch_listening();
        return G_SOURCE_REMOVE;
    }, this);
}

gboolean InstanceListener::on_incoming(gint, GIOCondition, gpointer self) {
    auto* listener = static_cast<InstanceListener*>(self);
    listener->accept_pending();
    // accept_pending ends this source itself when it must stop watching.
    return listener->listening_source_ != 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

// Empties the backlog in one go, since several senders may be waiting behind a single wake-up. The
// listening socket has to be non-blocking for the final accept to return EAGAIN.
void InstanceListener::accept_pending() {
    while (connections_.size() < limits_.max_connections) {
        util::UniqueFd fd(::accept4(listening_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd) {
            // These errors concern one call or one connection that has already gone, so the next
            // one is tried.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            // Out of descriptors (or kernel memory): the connection stays in the
            // backlog and the socket stays readable, so trying again at once would
            // spin the window's thread. Try again later.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                std::fprintf(stderr, "quellorn: hand-overs wait: %s\n", std::strerror(errno));
                // Clearing the id here also keeps pause_accepting from removing the source that is
                // being dispatched right now.
                listening_source_ = 0;  // ended by on_incoming's return
                pause_accepting();
            }
            return;  // EAGAIN: the backlog is empty
        }
        const auto peer = read_peer_credentials(fd.get());
        if (!peer || !peer_may_hand_over(*peer, ::geteuid())) {
            std::fprintf(stderr, "quellorn: refused a hand-over from uid %ld\n",
                         peer ? static_cast<long>(peer->uid) : -1L);
            // The descriptor closes at the end of this iteration, so a refused peer takes no
            // connection slot and sees the stream end without an acknowledgement.
            continue;
        }
        // Allocated on the heap because both sources keep its address, which must stay the same
        // when the vector grows or erases an entry.
        auto connection = std::make_unique<Connection>();
        connection->owner = this;
        connection->fd = std::move(fd);
        const auto readable = static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR);
        connection->source =
            g_unix_fd_add(connection->fd.get(), readable, &InstanceListener::on_readable, connection.get());
        // The timer covers the whole frame and is not restarted when bytes arrive, so a sender
        // that trickles data is cut off too.
        connection->deadline_source = g_timeout_add(static_cast<guint>(limits_.deadline.count()),
                                                    &InstanceListener::on_deadline, connection.get());
        connections_.push_back(std::move(connection));
    }
    // At the limit: the rest wait in the backlog until a connection ends.
    listening_source_ = 0;  // ended by on_incoming's return
}

gboolean InstanceListener::on_deadline(gpointer data) {
    auto& connection = *static_cast<Connection*>(data);
    InstanceListener& self = *connection.owner;
    connection.deadline_source = 0;  // ends with this return
    std::fprintf(stderr, "quellorn: dropped a hand-over that did not arrive in time\n");
    (void)self.release(connection);
    // Discarding release's result has freed the connection and closed its descriptor, so
    // `connection` must not be used from here on.
    return G_SOURCE_REMOVE;
}

gboolean InstanceListener::on_readable(gint, GIOCondition, gpointer data) {
    auto& connection = *static_cast<Connection*>(data);
    InstanceListener& self = *connection.owner;
    const auto state = self.read_from(connection);
    if (state == ReadState::waiting) return G_SOURCE_CONTINUE;

    // Finished, one way or the other; the source ends with this return. The connection
    // leaves the list first so that a nested main loop inside the callback never sees it.
    connection.source = 0;
    // Release also stops the deadline timer, which could otherwise fire during a long callback,
    // and frees a slot so that others can be accepted meanwhile.
    std::unique_ptr<Connection> finished = self.release(connection);
    if (state == ReadState::refused) return G_SOURCE_REMOVE;
    auto hand_over = decode_hand_over(finished->received);
    if (!hand_over) {
        std::fprintf(stderr, "quellorn: refused a hand-over: %s\n", hand_over.error().c_str());
        // Returning destroys `finished` and closes the socket; the waiting sender reads end of
        // stream and reports not_acknowledged.
        return G_SOURCE_REMOVE;
    }
    if (self.on_hand_over_) self.on_hand_over_(std::move(*hand_over));
    // Sent after the callback returns, so the sender stays blocked until its hand-over has been
    // handled.
    send_all(finished->fd.get(), std::string_view("\x01", 1));
    return G_SOURCE_REMOVE;
}

// Reads until the frame is complete, the socket has no more data, or the connection fails.
// Progress lives in `received`, so the next wake-up continues where this one stopped.
InstanceListener::ReadState InstanceListener::read_from(Connection& connection) {
    for (;;) {
        // The target grows once the header is in: for a payload of 15 bytes it is 8 at first, then
        // 23.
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
        // Never asks for more than the frame still lacks, so `received` cannot pass `wanted` and
        // the equality test above is enough.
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

// Hands ownership to the caller, who decides how long the connection and its descriptor live on. A
// callback that is ending its own source clears that id beforehand, so the source is not removed
// here as well.
std::unique_ptr<InstanceListener::Connection> InstanceListener::release(Connection& connection) {
    std::unique_ptr<Connection> owned;
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        if (it->get() == &connection) {
            owned = std::move(*it);
            connections_.erase(it);
            break;
        }
    }
    if (connection.source != 0) g_source_remove(connection.source);
    connection.source = 0;
    if (connection.deadline_source != 0) g_source_remove(connection.deadline_source);
    connection.deadline_source = 0;
    // The list is shorter now, so accepting resumes if the connection limit had stopped it.
    watch_listening();
    return owned;
}

}  // namespace quellorn::platform
