#include "host/main_loop_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

// WebKit hands its messages to the window's loop at G_PRIORITY_HIGH_IDLE and GTK draws a
// little below that: a long run of tasks must let both in between, and still run every
// task in the order posted.
TEST_F(MainLoopQueueTest, ALongRunOfTasksLetsTheLoopsOtherSourcesInBetweenAndKeepsItsOrder) {
    constexpr int kTasks = 40;
    const auto task_time = MainLoopQueue::kTurnBudget / 4;
    std::vector<int> ran;
    struct Seen {
        std::vector<int>* ran;
        std::vector<std::size_t> at;  // how many tasks had run when it got its turn
    } seen{&ran, {}};
    for (int i = 0; i < kTasks; ++i)
        queue_->post([&, i] {
            if (i == 0) {
                // A message that comes in while the queue is busy.
                for (int priority : {G_PRIORITY_HIGH_IDLE, G_PRIORITY_HIGH_IDLE + 20}) {
                    GSource* source = g_idle_source_new();
                    g_source_set_priority(source, priority);
                    g_source_set_callback(source, [](gpointer data) -> gboolean {
                        auto* s = static_cast<Seen*>(data);
                        s->at.push_back(s->ran->size());
                        return G_SOURCE_REMOVE;
                    }, &seen, nullptr);
                    g_source_attach(source, context_);
                    g_source_unref(source);
                }
            }
            std::this_thread::sleep_for(task_time);
            ran.push_back(i);
        });
    turn();
    ASSERT_EQ(ran.size(), static_cast<std::size_t>(kTasks));
    for (int i = 0; i < kTasks; ++i) EXPECT_EQ(ran[i], i);
    ASSERT_EQ(seen.at.size(), 2u);
    for (std::size_t at : seen.at) {
        EXPECT_GE(at, 1u);
        EXPECT_LT(at, static_cast<std::size_t>(kTasks) / 2) << "the other sources waited for most of the tasks";
    }
}

// A thread that keeps posting (a search streaming its hits) must not keep the window
// from drawing until it stops.
TEST_F(MainLoopQueueTest, TasksThatKeepComingLeaveTheWindowsDrawingItsTurn) {
    std::atomic<bool> drawn{false};
    std::atomic<int> ran{0};
    int posted = 0;
    bool gave_up = false;
    std::thread producer([&] {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!drawn) {
            if (std::chrono::steady_clock::now() >= give_up) {
                gave_up = true;
                break;
            }
            queue_->post([&] {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                ++ran;
            });
            ++posted;
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });
    struct Draw {
        std::atomic<bool>* drawn;
        std::atomic<int>* ran;
        int ran_before = 0;
    } draw_state{&drawn, &ran};
    // Drawing's priority in GTK (GDK_PRIORITY_REDRAW), due once the queue is well under way.
    GSource* draw = g_timeout_source_new(20);
    g_source_set_priority(draw, G_PRIORITY_HIGH_IDLE + 20);
    g_source_set_callback(draw, [](gpointer data) -> gboolean {
        auto* d = static_cast<Draw*>(data);
        d->ran_before = d->ran->load();
        d->drawn->store(true);
        return G_SOURCE_REMOVE;
    }, &draw_state, nullptr);
    g_source_attach(draw, context_);
    g_source_unref(draw);
    while (!drawn) g_main_context_iteration(context_, TRUE);
    producer.join();
    turn();
    EXPECT_FALSE(gave_up) << "the window drew only once the tasks stopped coming";
    EXPECT_GT(draw_state.ran_before, 0);
    EXPECT_EQ(ran.load(), posted);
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
