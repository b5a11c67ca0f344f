// The batching rules, driven by hand as the reader would (no pty, no flusher
// unless a test starts one), so every cut is deterministic.
#include <gtest/gtest.h>

#include <random>
#include <thread>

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

}  // namespace
}  // namespace quellorn::testing
