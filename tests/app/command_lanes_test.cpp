// Serial lanes: a command held in one lane holds up the later commands of that
// lane, in their arrival order, and nothing else: not ping, not the input of a
// terminal, not another area's command, not the file tree's reads behind a whole
// hive's listing or a watch's start.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/commands/command_groups.hpp"
#include "app/events/app_fs_change_sink.hpp"
#include "app/events/app_pty_event_sink.hpp"
#include "app/invocation.hpp"
#include "app/serial_lanes.hpp"
#include "fs/hive_roots.hpp"
#include "harness.hpp"
#include "pty/pty_pool.hpp"
#include "support/temp_files.hpp"

namespace quellorn::testing {
namespace {

using namespace std::chrono_literals;

// Long enough that only a command that waits for the held one misses it.
constexpr auto kStuck = 60s;

const app::CommandEntry& entry_of(std::string_view name) {
    for (const auto& entry : app::command_table())
        if (entry.name == name) return entry;
    ADD_FAILURE() << name << " is not in the table";
    std::abort();
}

// A command that takes as long as the test wants: it says when it has started,
// then waits for the gate.
std::latch* g_started = nullptr;
std::latch* g_gate = nullptr;
void hold_until_released(runtime::CommandCall call, const app::CommandEnv& env) {
    app::Invocation inv(std::move(call), env.states);
    g_started->count_down();
    g_gate->wait();
    inv.succeed(std::string("released"));
}

class HeldListing : public ::testing::Test {
protected:
    HeldListing() {
        g_started = &started;
        g_gate = &gate;
        // In the lane of the files' recursive listing, as a long listing would be, and
        // in the lane of a watch's start, which walks the whole folder too.
        table.push_back({"held_listing", app::RunMode::Synchronous, hold_until_released,
                         entry_of("fs_read_dir_recursive").lane});
        table.push_back({"held_watch_start", app::RunMode::Synchronous, hold_until_released,
                         entry_of("fs_watch").lane});
        for (auto group : {app::commands::shell_commands(), app::commands::pty_commands(), app::commands::fs_commands()})
            table.insert(table.end(), group.begin(), group.end());
        harness = std::make_unique<DispatchHarness>(table);
        harness->states.manage(roots);
        harness->states.manage(std::make_shared<pty::PtyPool>(std::make_shared<app::AppPtyEventSink>(harness->app), 4));
        harness->states.manage(app::make_fs_watchers(harness->app));
        EXPECT_TRUE(roots->register_root("hive", folder.path()).has_value());
    }
    ~HeldListing() override {
        release();  // a failed test must not leave the lane's thread waiting
        harness.reset();
    }
    void release() {
        if (!released) gate.count_down();
        released = true;
    }
    std::string folder_args() const { return R"({"path":")" + folder.path() + R"("})"; }
    std::string watch_args(const char* handle) const {
        return std::string(R"({"handle":")") + handle + R"(","path":")" + folder.path() + R"("})";
    }

    std::latch started{1};
    std::latch gate{1};
    bool released = false;
    TempDir folder;
    std::shared_ptr<fs::HiveRoots> roots = std::make_shared<fs::HiveRoots>();
    std::vector<app::CommandEntry> table;  // outlives the dispatcher that points into it
    std::unique_ptr<DispatchHarness> harness;
};

TEST_F(HeldListing, PingTerminalInputAndTheTreesReadsAreAnsweredWhileItsLaneWaitsInOrder) {
    DispatchHarness& h = *harness;
    auto spawned = h.call("pty_spawn", R"({"opts":{"hive_id":"hive","cmd":"/bin/cat","args":[],"cwd":")" +
                                           folder.path() + R"(","cols":80,"rows":24}})");
    ASSERT_TRUE(spawned.ok) << spawned.json;

    auto held = h.start("held_listing", "{}");
    started.wait();  // the lane is busy from here on
    auto listing = h.start("fs_read_dir_recursive", R"({"root":")" + folder.path() + R"("})");

    auto ping = h.start("ping", "{}");
    ASSERT_EQ(ping.wait_for(kStuck), std::future_status::ready) << "ping waited behind the held listing";
    EXPECT_TRUE(ping.get().ok);
    auto typed = h.start("pty_write", R"({"id":)" + spawned.json + R"(,"data":[104,105,10]})");
    ASSERT_EQ(typed.wait_for(kStuck), std::future_status::ready) << "terminal input waited behind the listing";
    EXPECT_EQ(typed.get().json, "null");
    auto other_area = h.start("read_pty_pool_stats", "{}");
    ASSERT_EQ(other_area.wait_for(kStuck), std::future_status::ready);
    EXPECT_EQ(other_area.get().json, R"({"count":1,"limit":4,"per_hive":{"hive":1}})");
    // The file tree reads one folder at a time and starts its own watch: neither waits for
    // a whole hive's listing.
    auto tree_read = h.start("fs_read_dir", folder_args());
    ASSERT_EQ(tree_read.wait_for(kStuck), std::future_status::ready) << "the tree's read waited behind the listing";
    EXPECT_EQ(tree_read.get().json, "[]");
    auto tree_watch = h.start("fs_watch", watch_args("tree:hive"));
    ASSERT_EQ(tree_watch.wait_for(kStuck), std::future_status::ready) << "a watch start waited behind the listing";
    EXPECT_TRUE(tree_watch.get().ok);

    // The second listing came after the held one in the same lane: it still waits.
    EXPECT_EQ(listing.wait_for(0s), std::future_status::timeout);
    release();
    auto listed = listing.get();
    EXPECT_TRUE(listed.ok) << listed.json;
    // It was answered after the held one, which had answered before its lane went on.
    ASSERT_EQ(held.wait_for(0s), std::future_status::ready);
    EXPECT_EQ(held.get().json, R"("released")");
}

TEST_F(HeldListing, AHeldWatchStartHoldsUpOnlyItsOwnHandle) {
    DispatchHarness& h = *harness;
    auto held = h.start("held_watch_start", watch_args("quick-open:hive"));
    started.wait();
    // Stopping that watch has to wait for its start; the tree's read and another
    // handle's watch do not.
    auto own_stop = h.start("fs_unwatch", R"({"handle":"quick-open:hive"})");
    auto tree_read = h.start("fs_read_dir", folder_args());
    ASSERT_EQ(tree_read.wait_for(kStuck), std::future_status::ready) << "the tree's read waited behind a watch start";
    EXPECT_TRUE(tree_read.get().ok);
    auto other_watch = h.start("fs_watch", watch_args("tree:hive"));
    ASSERT_EQ(other_watch.wait_for(kStuck), std::future_status::ready) << "one handle's watch waited for another's";
    EXPECT_TRUE(other_watch.get().ok);
    auto other_stop = h.call("fs_unwatch", R"({"handle":"tree:hive"})");
    EXPECT_EQ(other_stop.json, "true");

    EXPECT_EQ(own_stop.wait_for(0s), std::future_status::timeout);
    release();
    // The held start never made a watch, so its stop finds none.
    EXPECT_EQ(own_stop.get().json, "false");
    ASSERT_EQ(held.wait_for(0s), std::future_status::ready);
}

TEST(CommandLanes, TerminalSessionsHaveLanesOfTheirOwnAndAreasOneEach) {
    const app::CommandEntry& write = entry_of("pty_write");
    const app::CommandEntry& spawn = entry_of("pty_spawn");
    const app::CommandEntry& listing = entry_of("fs_read_dir_recursive");
    auto lane = [](const app::CommandEntry& entry, runtime::CallArguments args) {
        return app::Dispatcher::lane_of(entry, runtime::CommandCall{std::string(entry.name), std::move(args), {}, {}});
    };
    auto object = [](const char* text) { return runtime::CallArguments(json::parse(text).value()); };
    const std::string session_a = lane(write, object(R"({"id":"a","data":[]})"));
    EXPECT_NE(session_a, lane(write, object(R"({"id":"b","data":[]})")));
    EXPECT_EQ(session_a, lane(entry_of("pty_resize"), object(R"({"id":"a","cols":1,"rows":1})")));
    EXPECT_EQ(session_a, lane(entry_of("pty_kill"), object(R"({"id":"a"})")));
    // Without a usable id the call shares the area's lane (and its body answers the error).
    const std::string terminals = lane(spawn, object("{}"));
    for (auto args : {object("{}"), object(R"({"id":7})"), runtime::CallArguments(std::vector<std::uint8_t>{1})})
        EXPECT_EQ(lane(write, std::move(args)), terminals);
    EXPECT_NE(terminals, session_a);
    EXPECT_NE(lane(listing, object("{}")), terminals);
    EXPECT_NE(lane(entry_of("ping"), object("{}")), lane(listing, object("{}")));
    // A hive's whole listing has a lane apart from the reads of single files and folders;
    // each watch handle has its own, shared by its start and its stop.
    const std::string files = lane(entry_of("fs_read_file"), object("{}"));
    EXPECT_EQ(files, lane(entry_of("fs_read_dir"), object("{}")));
    EXPECT_NE(files, lane(listing, object("{}")));
    const std::string watch_a = lane(entry_of("fs_watch"), object(R"({"handle":"a","path":"/"})"));
    EXPECT_EQ(watch_a, lane(entry_of("fs_unwatch"), object(R"({"handle":"a"})")));
    EXPECT_NE(watch_a, lane(entry_of("fs_watch"), object(R"({"handle":"b","path":"/"})")));
    for (const std::string& other : {files, lane(listing, object("{}"))}) EXPECT_NE(watch_a, other);
}

// Records the order in which the lanes' work ran.
struct Journal {
    void note(std::string what) {
        std::lock_guard lock(mutex);
        entries.push_back(std::move(what));
    }
    std::vector<std::string> read() {
        std::lock_guard lock(mutex);
        return entries;
    }
    std::mutex mutex;
    std::vector<std::string> entries;
};

TEST(SerialLanes, OneLaneKeepsItsOrderWhileAnotherRunsPastIt) {
    app::SerialLanes lanes;
    Journal journal;
    std::latch gate(1);
    lanes.post("a", [&] {
        gate.wait();
        journal.note("a1");
    });
    for (int i = 2; i <= 50; ++i) lanes.post("a", [&, i] { journal.note("a" + std::to_string(i)); });
    std::promise<void> b_ran;
    lanes.post("b", [&] {
        journal.note("b");
        b_ran.set_value();
    });
    lanes.start();
    ASSERT_EQ(b_ran.get_future().wait_for(kStuck), std::future_status::ready) << "lane b waited for lane a";
    EXPECT_EQ(journal.read(), std::vector<std::string>{"b"});
    gate.count_down();
    lanes.stop();  // finishes what is queued
    std::vector<std::string> expected{"b"};
    for (int i = 1; i <= 50; ++i) expected.push_back("a" + std::to_string(i));
    EXPECT_EQ(journal.read(), expected);
}

TEST(SerialLanes, AtTheThreadBoundLanesTakeTurnsAndNothingIsLost) {
    app::SerialLanes lanes(2);
    Journal journal;
    std::latch gate(1);
    lanes.start();
    // Two lanes hold both threads; a third lane's work waits for one of them.
    std::latch both_held(2);
    for (const char* lane : {"x", "y"})
        lanes.post(lane, [&, lane] {
            both_held.count_down();
            gate.wait();
            journal.note(lane);
        });
    both_held.wait();
    for (int i = 0; i < 20; ++i) lanes.post("z" + std::to_string(i % 4), [&, i] { journal.note("z" + std::to_string(i)); });
    EXPECT_EQ(lanes.thread_count(), 2u);
    EXPECT_TRUE(journal.read().empty());
    gate.count_down();
    lanes.stop();
    auto ran = journal.read();
    EXPECT_EQ(ran.size(), 22u);
    // Within each lane the order of posting holds.
    for (int lane = 0; lane < 4; ++lane) {
        int last = -1;
        for (const auto& entry : ran) {
            if (entry[0] != 'z') continue;
            const int i = std::stoi(entry.substr(1));
            if (i % 4 != lane) continue;
            EXPECT_GT(i, last);
            last = i;
        }
    }
}

TEST(SerialLanes, WorkPostedBeforeStartWaitsForIt) {
    app::SerialLanes lanes;
    std::promise<void> ran;
    auto done = ran.get_future();
    lanes.post("a", [&] { ran.set_value(); });
    EXPECT_EQ(lanes.thread_count(), 0u);
    EXPECT_EQ(done.wait_for(0s), std::future_status::timeout);
    lanes.start();
    EXPECT_EQ(done.wait_for(kStuck), std::future_status::ready);
}

}  // namespace
}  // namespace quellorn::testing
