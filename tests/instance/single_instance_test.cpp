/*
 * Plays through what happens when the program starts while it may already be running. The first
 * start takes a file lock and gets a listener on a socket; later starts find the lock taken, send
 * their folder and arguments over the socket and wait for a one-byte acknowledgement. A start that
 * finds the lock taken but nobody listening gets neither result. The listener calls its handler
 * from the GLib main loop, so tests that expect an answer run the loop on the main thread while
 * the sender is a child process or a second thread.
 */
#include "platform/instance/single_instance.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "main_loop.hpp"
#include "platform/instance/hand_over_client.hpp"
#include "platform/instance/runtime_dir.hpp"
#include "platform/instance/unix_socket.hpp"
#include "test_support.hpp"

namespace quellorn::platform {
namespace {

namespace fs = std::filesystem;
using test::Child;
using test::MainLoop;
using test::connect_to;
using test::TempDir;

std::string u32(std::uint32_t v) {
    std::string out;
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
    return out;
}

// Returns an empty descriptor on failure, which includes a path that already exists, as bind
// doesn't replace files. Closing the descriptor leaves the socket file behind; some tests use that
// to fake a leftover.
util::UniqueFd listen_on(const fs::path& path) {
    util::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const auto address = unix_socket_address(path);
    if (!address || ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        ::listen(fd.get(), 8) != 0)
        return util::UniqueFd();
    return fd;
}

// Reads one whole frame as a receiver would, without checking it.
std::string read_frame(int fd) {
    std::string bytes;
    // A stream may deliver fewer bytes than asked for, hence the loop. On end of stream or an
    // error it returns false, and what arrived so far stays in bytes.
    auto read_exactly = [&](std::size_t n) {
        while (n > 0) {
            char buffer[4096];
            const ssize_t got = ::recv(fd, buffer, std::min(n, sizeof buffer), 0);
            if (got <= 0) return false;
            bytes.append(buffer, static_cast<std::size_t>(got));
            n -= static_cast<std::size_t>(got);
        }
        return true;
    };
    if (!read_exactly(8)) return bytes;
    std::uint32_t length = 0;
    // The length sits in bytes 4 to 7, lowest first: 0F 00 00 00 is 15. The cast to unsigned char
    // keeps bytes from 0x80 up from being sign-extended.
    for (int i = 0; i < 4; ++i)
        length |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[4 + i])) << (8 * i);
    read_exactly(length);
    return bytes;
}

// A flock belongs to the open file description, so this fresh open conflicts with a holder even in
// the same process. The lock taken by the probe goes again when fd closes on return. A missing
// file counts as not free.
bool lock_is_free(const fs::path& lock_path) {
    util::UniqueFd fd(::open(lock_path.c_str(), O_RDWR | O_CLOEXEC));
    return fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
}

class SingleInstance : public ::testing::Test {
protected:
    TempDir root;
    fs::path xdg_runtime = root.path() / "run";
    fs::path dir;
    HandOver first_start{"/", {"/usr/bin/quellorn"}};

    void SetUp() override {
        fs::create_directory(xdg_runtime);
        auto d = private_runtime_dir_from(xdg_runtime.c_str(), root.path() / "tmp");
        ASSERT_TRUE(d) << d.error();
        dir = *d;
    }

    // Returns null when the lock is held elsewhere or the call fails, so callers assert on the
    // result before using it.
    std::unique_ptr<InstanceListener> become_primary() {
        auto role = acquire_single_instance_in(dir, first_start);
        EXPECT_TRUE(role) << role.error();
        if (!role) return nullptr;
        EXPECT_FALSE(role->handed_over);
        EXPECT_NE(role->listener, nullptr);
        return std::move(role->listener);
    }

    // The child gets the same XDG_RUNTIME_DIR as the fixture and so arrives at the same lock and
    // socket.
    test::ChildCommand second_start(std::vector<std::string> args, fs::path cwd) {
        args.insert(args.begin(), {test::helper_path(), "second-start"});
        return {args, {{"XDG_RUNTIME_DIR", xdg_runtime.string()}}, cwd};
    }
};

TEST_F(SingleInstance, SecondStartsHandOverToTheRunningInstanceAndWaitForIt) {
    auto listener = become_primary();
    ASSERT_TRUE(listener);

    const fs::path work = root.path() / "work dir|with bar";
    const fs::path not_utf8 = root.path() / "folder \xFF";
    fs::create_directory(work);
    fs::create_directory(not_utf8);
    // Both start before the instance serves, as during its setup: they wait in the backlog.
    Child one(second_start({"one", "a|b", "line\nbreak", "", "quellorn://auth?code=1|2"}, work));
    Child two(second_start({"two", "bad \xFF byte"}, not_utf8));

    MainLoop loop;
    // Needs no mutex: the handler runs on the thread that runs the loop, which the first check in
    // it confirms.
    std::map<std::string, HandOver> received;
    std::map<std::string, bool> sender_ended_before_ack;
    const auto main_thread = std::this_thread::get_id();
    listener->start([&](HandOver hand_over) {
        EXPECT_EQ(std::this_thread::get_id(), main_thread);
        ASSERT_GE(hand_over.args.size(), 3u);
        // Index 0 is the helper's path and 1 is "second-start", so the test's own first argument
        // is at 2.
        const std::string marker = hand_over.args[2];
        Child& sender = marker == "one" ? one : two;
        // Sampled while the handler still runs: a sender that doesn't wait for its answer could
        // have ended by now.
        sender_ended_before_ack[marker] = sender.has_ended();
        received[marker] = std::move(hand_over);
        // quit() merely queues the end of the loop, so this handler returns before the loop stops.
        if (received.size() == 2) loop.quit();
    });
    ASSERT_TRUE(loop.run()) << "the hand-overs never arrived";

    const auto result_one = one.wait();
    const auto result_two = two.wait();
    EXPECT_EQ(result_one.exit_code, 0) << result_one.err;
    EXPECT_EQ(result_two.exit_code, 0) << result_two.err;
    EXPECT_FALSE(sender_ended_before_ack["one"]);
    EXPECT_FALSE(sender_ended_before_ack["two"]);

    EXPECT_EQ(
        received["one"],
        (HandOver{work.string(),
                  {test::helper_path(), "second-start", "one", "a|b", "line\nbreak", "", "quellorn://auth?code=1|2"}}));
    // The folder name is not valid UTF-8 and arrives empty, while the bad byte in the argument
    // becomes U+FFFD.
    EXPECT_EQ(received["two"], (HandOver{"", {test::helper_path(), "second-start", "two", "bad \uFFFD byte"}}));
}

TEST_F(SingleInstance, LockTakenButNobodyListeningMeansAFullInstance) {
    for (const bool stale_socket : {false, true}) {
        SCOPED_TRACE(stale_socket ? "socket file of a gone instance" : "no socket file");
        util::UniqueFd holder(::open((dir / kInstanceLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        // Holding the lock here makes the call below see it as taken, although both are in one
        // process.
        ASSERT_EQ(::flock(holder.get(), LOCK_EX | LOCK_NB), 0);
        if (stale_socket) listen_on(dir / kInstanceSocketName);  // closed at once, the file stays

        auto role = acquire_single_instance_in(dir, first_start);
        // Success with neither a hand-over nor a listener: this start goes on alone and can't
        // receive hand-overs.
        ASSERT_TRUE(role) << role.error();
        EXPECT_FALSE(role->handed_over);
        EXPECT_EQ(role->listener, nullptr);

        // The same from a real second process.
        const auto child = test::run_child(second_start({}, root.path()));
        // The helper reports this outcome as 3, apart from the 0 of a completed hand-over.
        EXPECT_EQ(child.exit_code, 3) << child.err;
        fs::remove(dir / kInstanceSocketName);
    }
}

TEST_F(SingleInstance, ListenerHoldsTheLockAndSocketUntilDestroyed) {
    auto listener = become_primary();
    ASSERT_TRUE(listener);
    EXPECT_EQ(listener->socket_path(), dir / kInstanceSocketName);
    EXPECT_TRUE(fs::is_socket(dir / kInstanceSocketName));
    EXPECT_FALSE(lock_is_free(dir / kInstanceLockName));

    listener.reset();
    EXPECT_FALSE(fs::exists(dir / kInstanceSocketName));
    EXPECT_TRUE(lock_is_free(dir / kInstanceLockName));
    // A later start is the primary again, even over a leftover socket file.
    listen_on(dir / kInstanceSocketName);
    // The leftover file has to be removed before binding, since bind fails on a path that exists.
    EXPECT_TRUE(become_primary());
}

TEST_F(SingleInstance, RefusedFramesGetNoAcknowledgementAndServingGoesOn) {
    auto listener = become_primary();
    ASSERT_TRUE(listener);
    int handled = 0;
    listener->start([&](HandOver) { ++handled; });

    struct Case {
        const char* name;
        std::string bytes;
        bool close_after;  // end the stream after the bytes
    };
    const std::string payload = u32(1) + u32(2) + "/d";
    // The third case has a correct length of 10 but announces two strings and holds one. The last
    // promises 100 bytes and ends after 7.
    const Case cases[] = {
        // Only the header is sent: a receiver that tried to read the payload would hang.
        {"larger than 1 MiB", u32(1542) + u32(kMaxHandOverPayload + 1), false},
        {"other tag", u32(7) + u32(payload.size()) + payload, false},
        {"count beyond its strings", u32(1542) + u32(8 + 2) + u32(2) + u32(2) + "/d", false},
        {"torn off", u32(1542) + u32(100) + "partial", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainLoop loop;
        // recv never returns -2, so this value left over means the sender didn't get that far.
        ssize_t reply = -2;
        std::thread sender([&] {
            util::UniqueFd fd = connect_to(dir / kInstanceSocketName);
            if (fd && send_all(fd.get(), c.bytes)) {
                // Closes the sending direction alone: the receiver sees the end of the stream, and
                // the answer can still be read.
                if (c.close_after) ::shutdown(fd.get(), SHUT_WR);
                char ack = 0;
                reply = ::recv(fd.get(), &ack, 1, 0);
            }
            loop.quit();
        });
        ASSERT_TRUE(loop.run());
        sender.join();
        // Both 0 for a closed connection and -1 for a reset one count as refused; just a received
        // byte would be an acknowledgement.
        EXPECT_NE(reply, -2) << "could not connect or send";
        EXPECT_NE(reply, 1) << "refused frame was acknowledged";
    }
    EXPECT_EQ(handled, 0);

    // The same listener must still serve a proper hand-over after all the refused ones.
    MainLoop loop;
    HandOverOutcome outcome{};
    std::thread sender([&] {
        outcome = send_hand_over(dir / kInstanceSocketName, {"/w", {"/q", "quellorn://x"}});
        loop.quit();
    });
    ASSERT_TRUE(loop.run());
    sender.join();
    EXPECT_EQ(outcome, HandOverOutcome::acknowledged);
    EXPECT_EQ(handled, 1);
}

TEST(HandOverClient, SucceedsOnlyWhenTheReceiverAcknowledges) {
    TempDir root;
    const fs::path socket_path = root.path() / "fake.sock";
    // Nothing exists at this path yet, which is told apart from a receiver that doesn't answer.
    EXPECT_EQ(send_hand_over(socket_path, {"/w", {"/q"}}), HandOverOutcome::no_listener);

    const HandOver sent{"/w", {"/q", "a|b", "quellorn://x"}};
    for (const bool acknowledge : {true, false}) {
        SCOPED_TRACE(acknowledge ? "acknowledged" : "closed without acknowledgement");
        // The second round needs the path free again, or bind would fail.
        fs::remove(socket_path);
        util::UniqueFd listening = listen_on(socket_path);
        ASSERT_TRUE(listening);
        std::atomic<bool> sender_returned = false;
        bool returned_before_ack = true;
        std::string frame;
        std::thread receiver([&] {
            util::UniqueFd connection(::accept(listening.get(), nullptr, nullptr));
            frame = read_frame(connection.get());
            // Read before the answer is sent, so a true value would mean the sender didn't wait
            // for it.
            returned_before_ack = sender_returned;
            if (acknowledge) send_all(connection.get(), "\x01");
        });
        const auto outcome = send_hand_over(socket_path, sent);
        sender_returned = true;
        // The join comes before frame and returned_before_ack are read, as the other thread writes
        // both.
        receiver.join();
        EXPECT_EQ(outcome, acknowledge ? HandOverOutcome::acknowledged : HandOverOutcome::not_acknowledged);
        EXPECT_FALSE(returned_before_ack);
        EXPECT_EQ(decode_hand_over(frame), sent);
    }
}

TEST(HandOverClient, DoesNotSendWhatTheReceiverWouldRefuse) {
    TempDir root;
    const fs::path socket_path = root.path() / "fake.sock";
    util::UniqueFd listening = listen_on(socket_path);
    ASSERT_TRUE(listening);
    // Several arguments, as one argument of the command line can hold at most 128 KiB.
    HandOver huge{"/w", {"/q"}};
    // Nine times 128 KiB is 1152 KiB, above the limit of 1 MiB.
    for (int i = 0; i < 9; ++i) huge.args.push_back(std::string(128 * 1024, 'x'));
    EXPECT_EQ(send_hand_over(socket_path, huge), HandOverOutcome::not_acknowledged);
    // The sender has returned, so a connection would already be queued. Without O_NONBLOCK the
    // accept below would wait forever when there is none; with it, EAGAIN shows that the size was
    // checked before connecting.
    ASSERT_EQ(::fcntl(listening.get(), F_SETFL, O_NONBLOCK), 0);
    EXPECT_EQ(::accept(listening.get(), nullptr, nullptr), -1) << "it connected all the same";
    EXPECT_EQ(errno, EAGAIN);
}

}  // namespace
}  // namespace quellorn::platform
