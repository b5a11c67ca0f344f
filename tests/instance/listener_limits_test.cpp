// What other processes can hold of the running instance's window thread through
// the hand-over socket: connections that never send, and a process out of
// descriptors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <atomic>
#include <thread>
#include <vector>

#include "main_loop.hpp"
#include "platform/instance/hand_over_client.hpp"
#include "platform/instance/instance_listener.hpp"
#include "platform/instance/unix_socket.hpp"
#include "test_support.hpp"

namespace quellorn::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::MainLoop;
using test::connect_to;
using test::TempDir;

// A listener on a fresh socket, as the running instance has it.
std::unique_ptr<InstanceListener> listener_at(const fs::path& dir, InstanceListener::Limits limits) {
    const fs::path socket_path = dir / "instance.sock";
    util::UniqueFd lock(::open((dir / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    util::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const auto address = unix_socket_address(socket_path);
    if (!lock || !fd || !address ||
        ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        ::listen(fd.get(), SOMAXCONN) != 0)
        return nullptr;
    return std::make_unique<InstanceListener>(std::move(lock), std::move(fd), socket_path, limits);
}

// True when the peer closed the connection (nothing more will come).
bool closed_by_peer(int fd) {
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

TEST(InstanceListenerLimits, ConnectionsThatNeverSendAreCappedAndDropped) {
    TempDir root;
    InstanceListener::Limits limits;
    limits.max_connections = 4;
    limits.deadline = 100ms;
    auto listener = listener_at(root.path(), limits);
    ASSERT_TRUE(listener);
    int handled = 0;
    listener->start([&](HandOver) { ++handled; });

    // Idle connections first, one of them with half a header; then a real hand-over behind them.
    std::vector<util::UniqueFd> idle;
    for (int i = 0; i < 5 * 4; ++i) {
        idle.push_back(connect_to(listener->socket_path()));
        ASSERT_TRUE(idle.back()) << i;
    }
    ASSERT_TRUE(send_all(idle[3].get(), std::string("\x06\x06", 2)));

    // Watches the listener on every turn of the loop.
    struct Watch {
        InstanceListener* listener;
        std::size_t most_open = 0;
        std::function<bool()> done;
        MainLoop* loop = nullptr;
    };
    auto watch_until = [&](std::function<bool()> done) {
        MainLoop loop;
        Watch watch{listener.get(), 0, std::move(done), &loop};
        const guint sampler = g_timeout_add(1, [](gpointer data) -> gboolean {
            auto* w = static_cast<Watch*>(data);
            w->most_open = std::max(w->most_open, w->listener->open_connections());
            if (w->done()) w->loop->quit();
            return G_SOURCE_CONTINUE;
        }, &watch);
        const bool finished = loop.run();
        g_source_remove(sampler);
        EXPECT_TRUE(finished);
        return watch.most_open;
    };

    std::atomic<bool> sent = false;
    HandOverOutcome outcome{};
    std::thread sender([&] {
        outcome = send_hand_over(listener->socket_path(), {"/w", {"/q", "quellorn://x"}});
        sent = true;
    });
    const std::size_t most_open_before = watch_until([&] { return sent.load(); });
    sender.join();
    EXPECT_EQ(outcome, HandOverOutcome::acknowledged);
    EXPECT_EQ(handled, 1);

    // The idle ones were all closed, never more than the limit open at once.
    const std::size_t most_open_after = watch_until([&] {
        return std::all_of(idle.begin(), idle.end(), [](const util::UniqueFd& fd) { return closed_by_peer(fd.get()); });
    });
    EXPECT_LE(std::max(most_open_before, most_open_after), limits.max_connections);
    EXPECT_EQ(listener->open_connections(), 0u);
}

// Descriptors taken until the process has none left; given back when it goes.
class OutOfDescriptors {
public:
    OutOfDescriptors() {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit low = saved_;
        low.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 512);
        ::setrlimit(RLIMIT_NOFILE, &low);
        for (;;) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) break;
            taken_.push_back(fd);
        }
    }
    ~OutOfDescriptors() { release(); }
    void release() {
        for (int fd : taken_) ::close(fd);
        taken_.clear();
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }

private:
    rlimit saved_{};
    std::vector<int> taken_;
};

TEST(InstanceListenerLimits, WithoutDescriptorsAcceptingPausesInsteadOfSpinning) {
    TempDir root;
    InstanceListener::Limits limits;
    limits.pause_without_descriptors = 1h;  // never over within this test: any repeat would be a spin
    auto listener = listener_at(root.path(), limits);
    ASSERT_TRUE(listener);
    listener->start([](HandOver) {});
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    // The socket exists before the table is full; it connects once it is.
    util::UniqueFd waiting(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const auto address = unix_socket_address(listener->socket_path());
    ASSERT_TRUE(waiting && address);

    int dispatched = 0;
    {
        OutOfDescriptors exhausted;
        ASSERT_EQ(::connect(waiting.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address), 0);
        for (int i = 0; i < 1000; ++i) dispatched += g_main_context_iteration(nullptr, FALSE) ? 1 : 0;
    }
    EXPECT_LE(dispatched, 1) << "the window's thread tried to accept again and again";
    EXPECT_EQ(listener->open_connections(), 0u);
}

TEST(InstanceListenerLimits, AcceptingResumesOnceDescriptorsAreBack) {
    TempDir root;
    InstanceListener::Limits limits;
    limits.pause_without_descriptors = 20ms;
    auto listener = listener_at(root.path(), limits);
    ASSERT_TRUE(listener);
    int handled = 0;
    listener->start([&](HandOver) { ++handled; });
    util::UniqueFd sender_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const auto address = unix_socket_address(listener->socket_path());
    ASSERT_TRUE(sender_fd && address);

    {
        // The listener meets the full table, then the descriptors come back.
        OutOfDescriptors exhausted;
        ASSERT_EQ(::connect(sender_fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address), 0);
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        EXPECT_EQ(listener->open_connections(), 0u);
    }

    MainLoop loop;
    char ack = 0;
    ssize_t reply = -1;
    std::thread sender([&] {
        if (send_all(sender_fd.get(), encode_hand_over({"/w", {"/q"}}))) reply = ::recv(sender_fd.get(), &ack, 1, 0);
        loop.quit();
    });
    ASSERT_TRUE(loop.run());
    sender.join();
    EXPECT_EQ(reply, 1);
    EXPECT_EQ(handled, 1);
}

}  // namespace
}  // namespace quellorn::platform
