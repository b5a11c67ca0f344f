#include "host/main_loop_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace quellorn::host {
namespace {

class MainLoopQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        context_ = g_main_context_new();
        queue_ = MainLoopQueue::create(context_);
    }
    void TearDown() override {
        queue_.reset();
        g_main_context_unref(context_);
    }
    // Runs every source that is ready, without waiting.
    void turn() {
        while (g_main_context_iteration(context_, FALSE)) {
        }
    }

    GMainContext* context_ = nullptr;
    std::shared_ptr<MainLoopQueue> queue_;
};

TEST_F(MainLoopQueueTest, TasksFromManyThreadsRunOnTheLoopInTheOrderEachThreadPostedThem) {
    constexpr int kThreads = 4;
    constexpr int kTasks = 500;
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kTasks; ++i) ASSERT_TRUE(queue_->post([&, t, i] { seen[t].push_back(i); }));
        });
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(seen[t].empty());  // nothing ran on the posting threads
    turn();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kTasks));
        for (int i = 0; i < kTasks; ++i) EXPECT_EQ(seen[t][i], i);
    }
}

TEST_F(MainLoopQueueTest, ATaskPostedByATaskRunsAfterItNeverInsideIt) {
    std::vector<std::string> order;
    queue_->post([&] {
        queue_->post([&] { order.push_back("inner"); });
        order.push_back("outer");
    });
    queue_->post([&] { order.push_back("second"); });
    turn();
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "second", "inner"}));
}

TEST_F(MainLoopQueueTest, AClosedQueueRunsNothingMoreAndRefusesNewTasks) {
    int ran = 0;
    queue_->post([&] { ++ran; });
    queue_->post([&] { queue_->close(); });
    queue_->post([&] { ++ran; });  // already queued when the queue closes
    turn();
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(queue_->post([&] { ++ran; }));
    turn();
    EXPECT_EQ(ran, 1);
}

TEST_F(MainLoopQueueTest, AQueueThatIsGoneLeavesItsWakeUpHarmless) {
    int ran = 0;
    queue_->post([&] { ++ran; });
    queue_.reset();  // the scheduled source still exists and must find nothing
    turn();
    EXPECT_EQ(ran, 0);
}

}  // namespace
}  // namespace quellorn::host
