// Flow control on real ptys: the reader stops while the page has not
// acknowledged a window of output, so the child blocks on write; acks, the
// child's end, kills and the pool's end let it go.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "app/events/app_pty_event_sink.hpp"
#include "json/reader.hpp"
#include "pty/flow_credit.hpp"
#include "pty/pty_pool.hpp"
#include "recording_sink.hpp"
#include "runtime/app_handle.hpp"
#include "test_support.hpp"
#include "util/utf8.hpp"

namespace quellorn::testing {
namespace {

using pty::kFlowReadSize;
using pty::kFlowWindow;

// Polls `done` until it holds; the bound only keeps a failing test from hanging.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// What the page counts for `bytes`: the UTF-16 length of the text they become.
std::uint64_t page_units(std::string_view bytes) {
    std::uint64_t units = 0;
    for (const char ch : util::utf8_lossy(bytes)) {
        const auto c = static_cast<unsigned char>(ch);
        units += (c & 0xC0) != 0x80 ? 1 : 0;
        units += c >= 0xF0 ? 1 : 0;
    }
    return units;
}

// Lines with accents, emoji and, now and then, bytes that are not UTF-8: twice the
// window in bytes, so that a reader held at the window leaves the child far from done.
std::string mixed_text() {
    std::string text;
    for (int i = 0; text.size() < 2 * kFlowWindow; ++i) {
        text += "line " + std::to_string(i) + " caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80 ";
        text += std::string(40 + i % 37, static_cast<char>('a' + i % 26));
        if (i % 50 == 0) text += "\xFF\xE2\x9C";
        text += "\n";
    }
    return text;
}

// Where the process `pid` stands in the file `path` it has open, or -1.
long read_position(long pid, const std::filesystem::path& path) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = ::opendir(fds.c_str());
    if (dir == nullptr) return -1;
    long position = -1;
    while (const dirent* entry = ::readdir(dir)) {
        std::error_code ec;
        if (std::filesystem::read_symlink(fds + "/" + entry->d_name, ec) != path) continue;
        std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + entry->d_name);
        std::string label;
        info >> label >> position;
    }
    ::closedir(dir);
    return position;
}

bool process_alive(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return false;
    return stat.substr(stat.rfind(')') + 2, 1) != "Z";
}

bool thread_named(const std::string& name) {
    DIR* dir = ::opendir("/proc/self/task");
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string line;
        if (std::getline(comm, line) && line == name) found = true;
    }
    ::closedir(dir);
    return found;
}

struct FlowTest : ::testing::Test {
    TempDir root;
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    std::unique_ptr<pty::PtyPool> pool = std::make_unique<pty::PtyPool>(sink, 64);

    // Starts a session printing "pid=<its pid>;" and then the file `name` holding `text`.
    std::string print_file(const std::string& name, const std::string& text, bool flow_control,
                           const std::string& hive = "hive-1") {
        write_file(root / name, text);
        pty::SpawnOpts opts{hive, "/bin/sh", {"-c", "stty raw -echo; printf 'pid=%s;' $$; exec cat " + name},
                            root.str(), {}, 80, 24};
        opts.flow_control = flow_control;
        auto id = pool->spawn(opts);
        EXPECT_TRUE(id.has_value());
        return id.value_or("");
    }
    std::uint64_t units(const std::string& id) const { return page_units(sink->output(id)); }
    long child_pid(const std::string& id) {
        if (!sink->wait_for_output(id, ";")) return -1;
        const std::string out = sink->output(id);
        return std::strtol(out.c_str() + out.find('=') + 1, nullptr, 10);
    }
    // Waits until the reader has filled the window, and checks it stays there
    // while the child is kept from finishing.
    void expect_held_at_the_window(const std::string& id, const std::filesystem::path& file) {
        const long pid = child_pid(id);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(eventually([&] { return units(id) >= kFlowWindow; })) << units(id);
        // Time for a reader that does not stop to show it.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_LE(units(id), kFlowWindow + kFlowReadSize);
        EXPECT_FALSE(sink->exit_of(id));
        EXPECT_TRUE(process_alive(pid));
        const long position = read_position(pid, file);
        EXPECT_GE(position, 0);
        EXPECT_LT(position, static_cast<long>(std::filesystem::file_size(file))) << "the child read the whole file";
    }
};

TEST_F(FlowTest, UnacknowledgedOutputHoldsTheChildAndAcksLetTheRestArriveWhole) {
    const std::string text = mixed_text();
    const std::string id = print_file("big.txt", text, true);
    expect_held_at_the_window(id, root / "big.txt");

    // The page: acknowledge each batch as it arrives, until the exit.
    std::size_t seen = 0;
    while (!sink->exit_of(id)) {
        ASSERT_TRUE(sink->wait_until(
            [&] { return sink->batches(id).size() > seen || sink->exit_of(id).has_value(); }));
        for (const auto& batch : sink->batches_since(id, seen)) {
            ++seen;
            // Once the session left the pool an ack finds nothing: the page must not mind.
            (void)pool->acknowledge(id, page_units(batch));
        }
    }
    const std::string out = sink->output(id);
    ASSERT_GT(out.find(';'), 0u);
    EXPECT_TRUE(out.substr(out.find(';') + 1) == text) << "lost or changed output: " << out.size() << " bytes";
    EXPECT_EQ(*sink->exit_of(id), (pty::PtyExitStatus{0, std::nullopt}));
    EXPECT_EQ(sink->data_after_exit(), 0u);
    EXPECT_TRUE(eventually([&] { return pool->count() == 0; }));
}

// The child writes its last bytes into the kernel's buffer and ends while the
// reader waits: its end lets the reader take them, and the exit follows them.
TEST_F(FlowTest, AChildThatEndsWhileTheReaderWaitsDeliversItsLastOutputBeforeItsExit) {
    const std::string text(kFlowWindow + 3000, 'z');
    const std::string id = print_file("just-over.txt", text, true);
    ASSERT_TRUE(sink->wait_for_exit(id));
    ASSERT_TRUE(eventually([&] { return sink->output(id).size() >= text.size(); }));
    const std::string out = sink->output(id);
    EXPECT_TRUE(out.substr(out.find(';') + 1) == text);
    EXPECT_EQ(sink->data_after_exit(), 0u);
    EXPECT_EQ(*sink->exit_of(id), (pty::PtyExitStatus{0, std::nullopt}));
}

TEST_F(FlowTest, KillingASessionWhoseReaderWaitsEndsIt) {
    for (const bool whole_hive : {false, true}) {
        SCOPED_TRACE(whole_hive ? "pty_kill_hive" : "pty_kill");
        const std::string hive = whole_hive ? "hive-k" : "hive-1";
        const std::string id = print_file("big.txt", mixed_text(), true, hive);
        expect_held_at_the_window(id, root / "big.txt");
        if (whole_hive) EXPECT_EQ(pool->kill_hive(hive), 1u);
        else ASSERT_TRUE(pool->kill(id));
        ASSERT_TRUE(sink->wait_for_exit(id));
        EXPECT_EQ(*sink->exit_of(id), (pty::PtyExitStatus{std::nullopt, "SIGHUP"}));
        ASSERT_TRUE(eventually([&] { return pool->stats().count == 0; }));
        EXPECT_TRUE(pool->stats().per_hive.empty());
        EXPECT_TRUE(eventually([&] { return !thread_named("ptyR-" + id.substr(0, 8)); })) << "the reader still waits";
    }
}

TEST_F(FlowTest, ThePoolsEndReleasesAWaitingReader) {
    const std::string id = print_file("big.txt", mixed_text(), true);
    expect_held_at_the_window(id, root / "big.txt");
    const long pid = child_pid(id);
    pool.reset();
    EXPECT_TRUE(eventually([&] { return !thread_named("ptyR-" + id.substr(0, 8)); })) << "the reader still waits";
    EXPECT_TRUE(eventually([&] { return !process_alive(pid); }));
}

TEST_F(FlowTest, WithoutFlowControlEverythingArrivesWithoutAcks) {
    const std::string text = mixed_text();
    const std::string id = print_file("big.txt", text, false);
    ASSERT_TRUE(sink->wait_for_exit(id));
    ASSERT_TRUE(eventually([&] { return sink->output(id).size() >= text.size(); }));
    const std::string out = sink->output(id);
    EXPECT_TRUE(out.substr(out.find(';') + 1) == text);
    EXPECT_EQ(sink->data_after_exit(), 0u);
}

// The program's side when the page does not acknowledge: an application that
// holds every batch as "on its way" until the test lets the page take them in.
class HoldingApp : public runtime::AppHandle {
public:
    std::expected<void, std::string> emit(std::string_view event, std::string payload) override {
        return emit_tracked(event, std::move(payload), util::OnceCallback());
    }
    std::expected<void, std::string> emit_tracked(std::string_view event, std::string payload,
                                                  util::OnceCallback taken_in) override {
        std::lock_guard lock(mutex_);
        if (event.starts_with("pty:data:")) {
            const std::string text = json::parse(payload)->as_string();
            on_the_way_ += text.size();
            most_on_the_way_ = std::max(most_on_the_way_, on_the_way_);
            output_ += text;
        }
        if (event.starts_with("pty:exit:")) exited_ = true;
        held_.push_back(std::move(taken_in));
        return {};
    }
    // The page takes in everything sent so far.
    void take_in() {
        std::vector<util::OnceCallback> held;
        {
            std::lock_guard lock(mutex_);
            held.swap(held_);
            on_the_way_ = 0;
        }
        for (const auto& receipt : held) receipt.run();
    }
    std::size_t most_on_the_way() const {
        std::lock_guard lock(mutex_);
        return most_on_the_way_;
    }
    std::string output() const {
        std::lock_guard lock(mutex_);
        return output_;
    }
    bool exited() const {
        std::lock_guard lock(mutex_);
        return exited_;
    }
    void present_main_window() override {}
    std::filesystem::path local_data_dir() const override { return {}; }
    std::filesystem::path config_dir() const override { return {}; }

private:
    mutable std::mutex mutex_;
    std::vector<util::OnceCallback> held_;
    std::size_t on_the_way_ = 0;
    std::size_t most_on_the_way_ = 0;
    std::string output_;
    bool exited_ = false;
};

// Splits `out` into the child's bytes and the bytes the notices say were dropped.
struct Counted {
    std::string kept;
    std::uint64_t dropped = 0;
    std::size_t notices = 0;
};
Counted count_output(const std::string& out) {
    Counted c;
    const std::string open = "\r\n[", close = " bytes of output dropped]\r\n";
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t notice = out.find(open, at);
        c.kept += out.substr(at, notice == std::string::npos ? std::string::npos : notice - at);
        if (notice == std::string::npos) break;
        const std::size_t end = out.find(close, notice);
        if (end == std::string::npos) break;
        c.dropped += std::stoull(out.substr(notice + open.size(), end - notice - open.size()));
        ++c.notices;
        at = end + close.size();
    }
    return c;
}

// A child printing far more than the page takes in, without flow control: the
// program holds only a window of it on its way, drops the rest, and tells how much.
TEST(DeliveryPacing, OutputThePageDoesNotTakeInIsDroppedAndCounted) {
    TempDir root;
    const std::size_t size = 24 * pty::kDeliveryWindow;
    write_file(root / "flood.txt", std::string(size, 'f'));
    auto app = std::make_shared<HoldingApp>();
    pty::PtyPool pool(std::make_shared<app::AppPtyEventSink>(app), 64);
    pty::SpawnOpts opts{"hive-1", "/bin/sh", {"-c", "stty raw -echo; exec cat flood.txt"}, root.str(), {}, 80, 24};
    opts.flow_control = false;
    ASSERT_TRUE(pool.spawn(opts).has_value());

    // The child is never held up: it prints everything and ends although the page takes nothing in.
    ASSERT_TRUE(eventually([&] { return app->exited(); })) << "the child was held up";
    EXPECT_LT(app->most_on_the_way(), 2 * pty::kDeliveryWindow) << "the program held what the page did not take";
    const Counted first = count_output(app->output());
    EXPECT_EQ(first.kept, std::string(first.kept.size(), 'f'));
    EXPECT_EQ(first.notices, 1u);
    EXPECT_EQ(first.kept.size() + first.dropped, size) << "every byte is either delivered or counted";
    EXPECT_GE(first.dropped, size / 2);
}

// The credit alone, with the reader's side on a thread of its own.
TEST(FlowCredit, TheReaderWaitsOnlyWhileTheWindowIsFullAndTheSessionLives) {
    pty::FlowCredit credit;
    EXPECT_EQ(credit.await_turn().max_bytes, kFlowReadSize);
    credit.pushed(kFlowWindow - 100);
    EXPECT_EQ(credit.await_turn().max_bytes, 100u) << "a read never takes more than the room left";
    credit.delivered(kFlowWindow - 100, kFlowWindow - 200);  // bytes became fewer units
    EXPECT_EQ(credit.await_turn().max_bytes, 200u);
    credit.delivered(0, 200);

    std::atomic<bool> returned{false};
    std::thread reader([&] {
        const auto turn = credit.await_turn();
        EXPECT_EQ(turn.max_bytes, 10u);
        EXPECT_FALSE(turn.discard);
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(returned) << "the window is full";
    credit.acknowledge(10);
    reader.join();

    credit.delivered(0, 10);
    credit.child_exited();  // what a dead child left comes whole
    auto turn = credit.await_turn();
    EXPECT_FALSE(turn.discard);
    EXPECT_EQ(turn.max_bytes, kFlowReadSize);
    credit.release();  // beyond the window it is dropped now
    EXPECT_TRUE(credit.await_turn().discard);
    credit.acknowledge(kFlowWindow);
    EXPECT_FALSE(credit.await_turn().discard);

    // Acknowledged by delivery: the reader never waits, it drops at a full window.
    pty::FlowCredit counted(pty::FlowCredit::Pacing::Delivery);
    EXPECT_EQ(counted.await_turn().max_bytes, pty::kDeliveryReadSize);
    counted.pushed(pty::kDeliveryWindow);
    EXPECT_TRUE(counted.await_turn().discard);
    counted.delivered(pty::kDeliveryWindow, pty::kDeliveryWindow);
    counted.acknowledge(1000);
    const auto room = counted.await_turn();
    EXPECT_FALSE(room.discard);
    EXPECT_EQ(room.max_bytes, 1000u);
}

}  // namespace
}  // namespace quellorn::testing
