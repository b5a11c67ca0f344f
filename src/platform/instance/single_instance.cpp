#include "platform/instance/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/instance/hand_over_client.hpp"
#include "platform/instance/runtime_dir.hpp"
#include "platform/instance/unix_socket.hpp"

namespace quellorn::platform {
namespace {

std::string errno_text(const char* what, const std::filesystem::path& path) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

// Called with the lock held, so any socket file found is a leftover of an instance that
// ended without removing it.
std::expected<util::UniqueFd, std::string> listen_at(const std::filesystem::path& socket_path) {
    const auto address = unix_socket_address(socket_path);
    if (!address) return std::unexpected(socket_path.string() + " is too long for a socket path");
    if (::unlink(socket_path.c_str()) != 0 && errno != ENOENT)
        return std::unexpected(errno_text("cannot remove", socket_path));
    util::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return std::unexpected(std::string("cannot create a socket: ") + std::strerror(errno));
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0)
        return std::unexpected(errno_text("cannot bind", socket_path));
    if (::listen(fd.get(), SOMAXCONN) != 0) return std::unexpected(errno_text("cannot listen on", socket_path));
    // Accepting happens in a main-loop callback, which must never block.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) != 0)
        return std::unexpected(errno_text("cannot configure", socket_path));
    return fd;
}

}  // namespace

std::expected<InstanceRole, std::string> acquire_single_instance_in(const std::filesystem::path& dir,
                                                                    const HandOver& own_start) {
    const auto lock_path = dir / kInstanceLockName;
    const auto socket_path = dir / kInstanceSocketName;

    util::UniqueFd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock) return std::unexpected(errno_text("cannot open", lock_path));
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
        auto listening = listen_at(socket_path);
        if (!listening) return std::unexpected(listening.error());
        return InstanceRole{false,
                            std::make_unique<InstanceListener>(std::move(lock), std::move(*listening), socket_path)};
    }
    if (errno != EWOULDBLOCK) return std::unexpected(errno_text("cannot lock", lock_path));

    // Another instance holds the lock. If it does not take the hand-over (still starting,
    // already ending, or refusing), this start becomes a full instance of its own.
    const bool handed_over = send_hand_over(socket_path, own_start) == HandOverOutcome::acknowledged;
    return InstanceRole{handed_over, nullptr};
}

std::expected<InstanceRole, std::string> acquire_single_instance(const HandOver& own_start) {
    auto dir = private_runtime_dir();
    if (!dir) return std::unexpected(dir.error());
    return acquire_single_instance_in(*dir, own_start);
}

}  // namespace quellorn::platform
