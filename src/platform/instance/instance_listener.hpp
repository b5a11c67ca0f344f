// The running instance's side of the hand-over: it holds the instance lock and the
// socket, and hands every accepted hand-over to a callback on the GLib main context.
#pragma once

#include <glib.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>

#include "platform/instance/hand_over.hpp"
#include "util/unique_fd.hpp"

namespace quellorn::platform {

class InstanceListener {
public:
    // What other processes may hold of the window's thread. Hand-overs beyond the
    // open connections wait in the socket's backlog, unread; one that has not
    // arrived whole within `deadline` is dropped; when the process runs out of
    // descriptors, accepting pauses instead of trying again at once.
    struct Limits {
        std::size_t max_connections = 16;
        std::chrono::milliseconds deadline{5000};
        std::chrono::milliseconds pause_without_descriptors{1000};
    };

    // Takes over a held lock and a socket that already listens; starts can connect and
    // queue from now on, but nothing is read before start().
    InstanceListener(util::UniqueFd lock, util::UniqueFd listening_socket, std::filesystem::path socket_path,
                     Limits limits);
    InstanceListener(util::UniqueFd lock, util::UniqueFd listening_socket, std::filesystem::path socket_path)
        : InstanceListener(std::move(lock), std::move(listening_socket), std::move(socket_path), Limits{}) {}
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;
    // Closes the socket and every open connection, removes the socket file and only
    // then releases the lock, so a newer instance never has its socket removed by us.
    ~InstanceListener();

    // Serves hand-overs on the thread that runs the default GLib main context (the
    // window's thread): each one from a process of this user is decoded, passed to
    // `on_hand_over`, and acknowledged once the callback returns. Hand-overs queued
    // before this call are served then. Calling it again replaces the callback.
    // The listener must not be destroyed from inside the callback.
    void start(std::function<void(HandOver)> on_hand_over);

    const std::filesystem::path& socket_path() const { return socket_path_; }
    // Hand-overs being read now.
    std::size_t open_connections() const { return connections_.size(); }

private:
    struct Connection {
        InstanceListener* owner = nullptr;
        util::UniqueFd fd;
        std::string received;
        guint source = 0;
        guint deadline_source = 0;
    };

    static gboolean on_incoming(gint fd, GIOCondition condition, gpointer self);
    static gboolean on_readable(gint fd, GIOCondition condition, gpointer connection);
    static gboolean on_deadline(gpointer connection);
    void accept_pending();
    // Watches the listening socket, unless it is watched already or paused.
    void watch_listening();
    void stop_watching_listening();
    void pause_accepting();
    enum class ReadState { waiting, complete, refused };
    ReadState read_from(Connection& connection);
    // Takes the connection out of the list and ends its sources, then accepts
    // again if the limit held it up.
    std::unique_ptr<Connection> release(Connection& connection);

    util::UniqueFd lock_;
    util::UniqueFd listening_;
    std::filesystem::path socket_path_;
    Limits limits_;
    guint listening_source_ = 0;
    guint pause_source_ = 0;
    bool started_ = false;
    std::function<void(HandOver)> on_hand_over_;
    std::list<std::unique_ptr<Connection>> connections_;
};

}  // namespace quellorn::platform
