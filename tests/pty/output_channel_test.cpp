// The batching rules, driven by hand as the reader would (no pty, no flusher
// unless a test starts one), so every cut is deterministic.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "pty/flow_credit.hpp"
#include "pty/output_channel.hpp"
#include "recording_sink.hpp"

namespace quellorn::testing {
namespace {

const std::string kId = "s";

struct ChannelTest : ::testing::Test {
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    pty::OutputChannel channel{kId, sink};
};

TEST_F(ChannelTest, ReaderDeliversSmallReadsIntoAnEmptyPileAndLargePilesAtOnce) {
    channel.push("k");  // a typed key's echo
    EXPECT_EQ(sink->batches(kId), std::vector<std::string>{"k"});

    channel.push(std::string(257, 'a'));  // too large to skip the gathering
    EXPECT_EQ(sink->batches(kId).size(), 1u);

    channel.push(std::string(100, 'b'));  // small, but the pile was not empty
    EXPECT_EQ(sink->batches(kId).size(), 1u);
}

TEST_F(ChannelTest, APileThatPassesTheThresholdGoesOutAsOneBatch) {
    channel.push(std::string(10000, 'a'));
    EXPECT_TRUE(sink->batches(kId).empty());
    channel.push(std::string(7000, 'b'));
    const auto batches = sink->batches(kId);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0], std::string(10000, 'a') + std::string(7000, 'b'));
}

TEST_F(ChannelTest, FlusherDeliversWhatTheReaderLeftAndEndsAfterClose) {
    std::thread flusher([&] { channel.run_flusher(); });
    channel.push(std::string(257, 'a'));
    ASSERT_TRUE(sink->wait_until([&] { return sink->output(kId).size() == 257; }));
    channel.push(std::string(300, 'b'));
    channel.close();
    flusher.join();  // returns only once everything was delivered
    EXPECT_EQ(sink->output(kId), std::string(257, 'a') + std::string(300, 'b'));
}

TEST_F(ChannelTest, ACharacterSplitBetweenBatchesArrivesWhole) {
    // "✓" is E2 9C 93. An echo cut after its first byte, then a large pile cut
    // after two bytes of an emoji (F0 9F 98 80).
    channel.push("ok \xE2");
    channel.push("\x9C\x93!");
    channel.push(std::string(16384, 'x') + "\xF0\x9F");
    channel.push("\x98\x80");
    const std::vector<std::string> expected = {"ok ", "\xE2\x9C\x93!", std::string(16384, 'x'), "\xF0\x9F\x98\x80"};
    EXPECT_EQ(sink->batches(kId), expected);
}

TEST_F(ChannelTest, OutputEndingInsideACharacterStillDeliversItsBytes) {
    std::thread flusher([&] { channel.run_flusher(); });
    channel.push("a\xF0\x9F");
    channel.close();
    flusher.join();
    EXPECT_EQ(sink->output(kId), "a\xF0\x9F");
}

// Random read sizes while the flusher runs: nothing lost, nothing reordered.
TEST_F(ChannelTest, ConcurrentReaderAndFlusherKeepEveryByteInOrder) {
    std::mt19937 random(7);
    std::string sent;
    std::thread flusher([&] { channel.run_flusher(); });
    for (int i = 0; i < 3000; ++i) {
        std::string chunk(std::uniform_int_distribution<int>(1, 20000)(random), '\0');
        for (auto& c : chunk) c = static_cast<char>(random() & 0x7F);
        sent += chunk;
        channel.push(chunk);
        if (i % 97 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    channel.close();
    flusher.join();
    EXPECT_EQ(sink->output(kId), sent);
}

// Each delivered batch adds the UTF-16 length of its text, the held-back part of
// a character counting only once it goes out whole.
TEST(FlowChannelTest, DeliveredBatchesAddTheirUnitsAndAcknowledgementsTakeThemOff) {
    auto sink = std::make_shared<RecordingSink>();
    auto credit = std::make_shared<pty::FlowCredit>();
    pty::OutputChannel channel{kId, sink, credit};
    struct Step {
        std::string push;
        std::uint64_t unacknowledged;  // after the push
    };
    const Step steps[] = {
        {"ok \xE2", 3},                                    // "ok " goes out, the check mark's start waits
        {"\x9C\x93!", 5},                                  // "✓!"
        {std::string(16384, 'x') + "\xF0\x9F", 16389},     // the emoji's start waits
        {"\x98\x80", 16391},                               // the emoji is a surrogate pair
        {"\xFF", 16392},                                   // one mark
    };
    for (const auto& step : steps) {
        credit->pushed(step.push.size());
        channel.push(step.push);
        EXPECT_EQ(credit->unacknowledged(), step.unacknowledged) << ::testing::PrintToString(step.push);
    }
    credit->acknowledge(16000);
    EXPECT_EQ(credit->unacknowledged(), 392u);
    credit->acknowledge(1000);
    EXPECT_EQ(credit->unacknowledged(), 0u) << "more than is open clears it, no further";

    // The output ends inside a character: its bytes go out as they are, one mark.
    std::thread flusher([&] { channel.run_flusher(); });
    credit->pushed(3);
    channel.push("a\xE2\x9C");
    channel.close();
    flusher.join();
    EXPECT_EQ(credit->unacknowledged(), 2u);
}

// The exit goes out after everything pushed before the reader reached it,
// whichever of the reader and the exit watcher comes second.
TEST(FlowChannelTest, TheExitFollowsTheLastOutputWhoeverArrivesLast) {
    const pty::PtyExitStatus status{0, std::nullopt};
    for (const bool reader_first : {true, false}) {
        SCOPED_TRACE(reader_first ? "reader first" : "exit watcher first");
        auto sink = std::make_shared<RecordingSink>();
        pty::OutputChannel channel{kId, sink};
        channel.push(std::string(300, 'a'));  // left for the flusher, which is not running
        channel.push("\xE2\x9C");             // and an unfinished character
        if (reader_first) {
            channel.close();
            EXPECT_FALSE(sink->exit_of(kId)) << "no exit before the child ended";
            channel.child_exited(status);
            EXPECT_FALSE(channel.child_exit_flag().is_raised()) << "a reader that stopped is not woken";
        } else {
            channel.child_exited(status);
            EXPECT_TRUE(channel.child_exit_flag().is_raised());
            EXPECT_FALSE(sink->exit_of(kId)) << "the exit waits for the reader";
            channel.reached_exit();
        }
        EXPECT_EQ(sink->output(kId), std::string(300, 'a') + "\xE2\x9C");
        EXPECT_EQ(sink->exit_of(kId), status);
        EXPECT_EQ(sink->data_after_exit(), 0u);
        channel.close();
        EXPECT_EQ(sink->exit_count(kId), 1u);
    }
}

}  // namespace
}  // namespace quellorn::testing
