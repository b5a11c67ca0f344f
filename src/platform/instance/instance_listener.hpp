// The running instance's side of the hand-over: it holds the instance lock and the
// socket, and hands every accepted hand-over to a callback on the GLib main context.
#pragma once

#include <glib.h>

#include <filesystem>
#include <functional>
#include <list>
#include <memory>

#include "platform/instance/hand_over.hpp"
#include "util/unique_fd.hpp"

namespace quellorn::platform {

class InstanceListener {
public:
    // Takes over a held lock and a socket that already listens; starts can connect and
    // queue from now on, but nothing is read before start().
    InstanceListener(util::UniqueFd lock, util::UniqueFd listening_socket, std::filesystem::path socket_path);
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

private:
    struct Connection {
        InstanceListener* owner = nullptr;
        util::UniqueFd fd;
        std::string received;
        guint source = 0;
    };

    static gboolean on_incoming(gint fd, GIOCondition condition, gpointer self);
    static gboolean on_readable(gint fd, GIOCondition condition, gpointer connection);
    void accept_pending();
    enum class ReadState { waiting, complete, refused };
    ReadState read_from(Connection& connection);
    std::unique_ptr<Connection> release(Connection& connection);

    util::UniqueFd lock_;
    util::UniqueFd listening_;
    std::filesystem::path socket_path_;
    guint listening_source_ = 0;
    std::function<void(HandOver)> on_hand_over_;
    std::list<std::unique_ptr<Connection>> connections_;
};

}  // namespace quellorn::platform
