/*
 * Checks that a hand-over is accepted only from a process of the same user, and that the identity
 * of a connected peer can be read from its socket.
 */
#include "platform/instance/peer_credentials.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "util/unique_fd.hpp"

namespace quellorn::platform {
namespace {

TEST(PeerCredentials, OnlyOurOwnUserMayHandOver) {
    struct Case {
        uid_t peer, own;
        bool allowed;
    };
    // Root gets no exception in either direction: 0 and 1000 refuse each other.
    const Case cases[] = {{1000, 1000, true}, {1001, 1000, false}, {0, 1000, false}, {1000, 0, false}, {0, 0, true}};
    for (const auto& c : cases)
        EXPECT_EQ(peer_may_hand_over(PeerCredentials{42, c.peer, c.peer}, c.own), c.allowed)
            << "peer " << c.peer << " own " << c.own;
}

TEST(PeerCredentials, ReadsTheConnectedProcess) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // Both ends belong to this process, so the peer must be ourselves.
    util::UniqueFd a(pair[0]), b(pair[1]);
    auto peer = read_peer_credentials(a.get());
    ASSERT_TRUE(peer) << peer.error();
    EXPECT_EQ(peer->uid, ::geteuid());
    EXPECT_EQ(peer->pid, ::getpid());
    EXPECT_TRUE(peer_may_hand_over(*peer, ::geteuid()));
}

TEST(PeerCredentials, FailsOnSomethingThatIsNoSocket) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    util::UniqueFd r(pipe_fds[0]), w(pipe_fds[1]);
    // A pipe has no peer, which must come back as an error.
    EXPECT_FALSE(read_peer_credentials(r.get()));
}

}  // namespace
}  // namespace quellorn::platform
