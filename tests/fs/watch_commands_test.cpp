// fs_watch and fs_unwatch on real folders: inotify, the debouncer and the
// "fs:change" events the page receives.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <regex>

#include "test_support.hpp"

namespace quellorn::fs {
namespace {

using namespace std::chrono_literals;
using testing::change_json;
using testing::FsHarness;
using testing::js;
using testing::TempDir;
using testing::write_file;

// Long enough for stray duplicates of a change to have shown up.
constexpr auto kSettle = 300ms;

// Watches real folders through the dispatcher and compares the recorded "fs:change" payloads with
// text built by change_json. Events arrive some time after the change that caused them, so the
// tests wait for an expected payload and sleep for kSettle before claiming that something was not
// reported. Records pile up for the whole test, so each expectation searches everything seen so
// far and needs paths or kinds not used earlier. The debounce test at the end leaves the
// dispatcher out and gives the watchers a sink that notes arrival times.
class WatchCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = tmp / "hive";
        std::filesystem::create_directories(root);
        ASSERT_TRUE(fs.call("fs_register_hive_root", "{\"hiveId\":\"h\",\"root\":" + js(root) + "}").ok);
    }
    testing::Answer watch(const std::string& handle, const std::string& path) {
        return fs.call("fs_watch", "{\"handle\":" + js(handle) + ",\"path\":" + js(path) + "}");
    }
    // The answer is true when the handle was active and false when there was nothing to stop.
    testing::Answer unwatch(const std::string& handle) { return fs.call("fs_unwatch", "{\"handle\":" + js(handle) + "}"); }

    // Waits for `expected` to appear as consecutive events, then for quiet.
    void expect_sequence(const std::vector<std::string>& expected) {
        // The expected events must be adjacent and in order, but others may come before or after
        // them. The wait ends as soon as the run is found, so a test that needs quiet afterwards
        // sleeps for kSettle itself.
        auto contains = [&](const std::vector<std::string>& seen) {
            return std::search(seen.begin(), seen.end(), expected.begin(), expected.end()) != seen.end();
        };
        ASSERT_TRUE(fs.wait_for_changes(contains)) << "got: " << joined(fs.changes());
    }
    // Compares whole payloads, so handle, path and kind must all match.
    std::size_t count_of(const std::string& event) const {
        auto seen = fs.changes();
        return static_cast<std::size_t>(std::count(seen.begin(), seen.end(), event));
    }
    static std::string joined(const std::vector<std::string>& events) {
        std::string out;
        for (const auto& e : events) out += "\n  " + e;
        return out;
    }

    TempDir tmp;
    std::string root;
    // Declared after tmp, so the harness is destroyed before the temporary folder object.
    FsHarness fs;
};

TEST_F(WatchCommandsTest, ReportsCreationModificationRenameAndRemoval) {
    std::filesystem::create_directories(root + "/a/b");
    // Written before the watch starts, so that the append below is the first change to be seen on
    // this file.
    write_file(root + "/existing.txt", "old");
    ASSERT_EQ(watch("w", root).json, "null");

    write_file(root + "/a/b/new.txt", "content");
    expect_sequence({change_json("w", root + "/a/b/new.txt", "create")});

    // Opened without O_CREAT or O_TRUNC, so the append is purely a modification.
    int fd = ::open((root + "/existing.txt").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "more", 4), 4);
    ::close(fd);
    expect_sequence({change_json("w", root + "/existing.txt", "modify")});

    std::filesystem::rename(root + "/a/b/new.txt", root + "/a/renamed.txt");
    // A rename inside the watched tree gives two events of the same kind, the old name directly
    // before the new one.
    expect_sequence({change_json("w", root + "/a/b/new.txt", "rename"), change_json("w", root + "/a/renamed.txt", "rename")});

    std::filesystem::remove(root + "/a/renamed.txt");
    expect_sequence({change_json("w", root + "/a/renamed.txt", "remove")});

    std::this_thread::sleep_for(kSettle);
    // Creating the file and writing its content must merge into one "create", with no "modify" of
    // its own. The pause before this gives a late duplicate time to appear.
    EXPECT_EQ(count_of(change_json("w", root + "/a/b/new.txt", "create")), 1u) << joined(fs.changes());
    EXPECT_EQ(count_of(change_json("w", root + "/a/b/new.txt", "modify")), 0u) << joined(fs.changes());
}

TEST_F(WatchCommandsTest, ASaveReportsTheTemporaryFileAndTheTarget) {
    write_file(root + "/main.rs", "fn main() {}");
    ASSERT_TRUE(watch("w", root).ok);
    ASSERT_TRUE(fs.call("fs_write_file", "{\"path\":" + js(root + "/main.rs") + ",\"content\":\"fn main() { }\"}").ok);
    const std::string target_rename = change_json("w", root + "/main.rs", "rename");
    // The target's rename is the last step of the save that matters here, so once it is seen the
    // temporary file's events are already recorded.
    ASSERT_TRUE(fs.wait_for_changes([&](const auto& seen) { return std::count(seen.begin(), seen.end(), target_rename) > 0; }))
        << joined(fs.changes());
    auto seen = fs.changes();
    // The pattern must match a whole payload and captures its kind. Events of other kinds on the
    // temporary file, such as "modify", do not match and are not collected.
    const std::regex temp_event("\\{\"handle\":\"w\",\"path\":\"" + root + "/\\.main\\.rs\\.tmp\\.[0-9a-f]{1,16}\",\"kind\":\"(create|rename)\"\\}");
    std::vector<std::string> temp_kinds;
    for (const auto& e : seen) {
        std::smatch m;
        if (std::regex_match(e, m, temp_event)) temp_kinds.push_back(m[1]);
    }
    EXPECT_EQ(temp_kinds, (std::vector<std::string>{"create", "rename"})) << joined(seen);
    // The rename's halves arrive together, the temporary name first.
    auto target = std::find(seen.begin(), seen.end(), target_rename);
    // Guards the step back to the preceding event on the next line.
    ASSERT_NE(target, seen.begin());
    EXPECT_TRUE(std::regex_match(*(target - 1), temp_event)) << joined(seen);
}

TEST_F(WatchCommandsTest, NewFoldersAreWatchedFromTheirFirstFile) {
    ASSERT_TRUE(watch("w", root).ok);
    // The file may be written before the new folder's watch exists.
    write_file(root + "/fresh/deeper/file.txt", "x");
    // inotify does not watch subfolders by itself, so each new folder needs its own watch and a
    // look at what it already holds. A file can then be noticed both ways, and the exact count of
    // one demands that it is still reported once.
    ASSERT_TRUE(fs.wait_for_changes([&](const auto& seen) {
        return std::count(seen.begin(), seen.end(), change_json("w", root + "/fresh/deeper/file.txt", "create")) == 1;
    })) << joined(fs.changes());
    // And later changes inside it are seen as well.
    write_file(root + "/fresh/deeper/later.txt", "y");
    expect_sequence({change_json("w", root + "/fresh/deeper/later.txt", "create")});
    // A folder moved in from outside is watched too.
    write_file(tmp / "elsewhere/inner.txt", "z");
    // Only the arrival happens inside the watched tree, so a single "rename" under the new name is
    // expected instead of a pair.
    std::filesystem::rename(tmp / "elsewhere", root + "/moved-in");
    expect_sequence({change_json("w", root + "/moved-in", "rename")});
    write_file(root + "/moved-in/after.txt", "z");
    expect_sequence({change_json("w", root + "/moved-in/after.txt", "create")});
}

TEST_F(WatchCommandsTest, RenamedFoldersReportUnderTheirNewName) {
    std::filesystem::create_directories(root + "/old");
    ASSERT_TRUE(watch("w", root).ok);
    std::filesystem::rename(root + "/old", root + "/new");
    expect_sequence({change_json("w", root + "/old", "rename"), change_json("w", root + "/new", "rename")});
    // An inotify watch stays with the folder and not with its path, so the watcher has to update
    // the name it keeps; otherwise this file would be reported under /old.
    write_file(root + "/new/file.txt", "x");
    expect_sequence({change_json("w", root + "/new/file.txt", "create")});
}

TEST_F(WatchCommandsTest, HandlesAreTheCallersAndStopWithUnwatch) {
    ASSERT_EQ(watch("one", root).json, "null");
    ASSERT_EQ(watch("two", root).json, "null");
    // A handle can be active only once, whereas two handles may watch the same folder and each
    // gets its own events.
    EXPECT_EQ(watch("one", root).json, "{\"code\":\"already_exists\"}");
    write_file(root + "/first.txt", "");
    expect_sequence({change_json("one", root + "/first.txt", "create")});
    expect_sequence({change_json("two", root + "/first.txt", "create")});

    EXPECT_EQ(unwatch("one").json, "true");
    EXPECT_EQ(unwatch("one").json, "false");
    EXPECT_EQ(unwatch("never").json, "false");
    write_file(root + "/second.txt", "");
    // Seeing the event for "two" proves that the change was processed, which gives the later check
    // for silence on "one" its meaning.
    expect_sequence({change_json("two", root + "/second.txt", "create")});
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(count_of(change_json("one", root + "/second.txt", "create")), 0u);

    // A stopped handle can be used again.
    EXPECT_EQ(watch("one", root).json, "null");
    write_file(root + "/third.txt", "");
    expect_sequence({change_json("one", root + "/third.txt", "create")});
    EXPECT_EQ(unwatch("one").json, "true");
    EXPECT_EQ(unwatch("two").json, "true");
}

TEST_F(WatchCommandsTest, WatchesOnlyExistingPlacesInsideTheRoots) {
    std::filesystem::create_directories(tmp / "outside");
    ASSERT_EQ(::symlink((tmp / "outside").c_str(), (root + "/link_out").c_str()), 0);
    // The target is relative to the link's folder, so it points inside the root at something that
    // does not exist.
    ASSERT_EQ(::symlink("nowhere", (root + "/dangling").c_str()), 0);
    // These paths pass the sandbox, which accepts missing places, and fail only when the watch is
    // set up. That is why the code is "watcher" and not "path_escape".
    for (const std::string& missing : {root + "/missing", root + "/missing/deeper", root + "/dangling"})
        EXPECT_EQ(watch("w", missing).json, "{\"code\":\"watcher\",\"message\":\"No such file or directory (os error 2)\"}")
            << missing;
    EXPECT_EQ(watch("w", tmp / "outside").json, "{\"code\":\"path_escape\"}");
    EXPECT_EQ(watch("w", root + "/link_out").json, "{\"code\":\"path_escape\"}");
    EXPECT_EQ(watch("w", "").json, "{\"code\":\"empty_path\"}");
    // None of the failed attempts may leave the handle taken.
    EXPECT_EQ(unwatch("w").json, "false");
    // Watches are not tied to their root's registration.
    ASSERT_TRUE(watch("w", root).ok);
    ASSERT_TRUE(fs.call("fs_unregister_hive_root", "{\"hiveId\":\"h\"}").ok);
    write_file(root + "/still.txt", "");
    expect_sequence({change_json("w", root + "/still.txt", "create")});
}

TEST_F(WatchCommandsTest, ABurstIsReportedOncePerFile) {
    ASSERT_TRUE(watch("w", root).ok);
    constexpr int kFiles = 500;
    // Each file is made outside and moved in whole: a file created and written in two
    // steps may rightly be reported twice when the machine stalls between the steps
    // for longer than the debounce time.
    std::filesystem::create_directories(tmp / "staging");
    for (int i = 0; i < kFiles; ++i) {
        const auto name = "f" + std::to_string(i);
        write_file(tmp / ("staging/" + name), "data");
        std::filesystem::rename(tmp / ("staging/" + name), root + "/" + name);
    }
    // Waits for at least the expected number; the pause that follows lets any surplus arrive
    // before the exact count.
    ASSERT_TRUE(fs.wait_for_changes([&](const auto& seen) { return seen.size() >= kFiles; })) << fs.changes().size();
    std::this_thread::sleep_for(kSettle);
    auto seen = fs.changes();
    std::set<std::string> unique(seen.begin(), seen.end());
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kFiles));
    // Both counts are needed: 500 events with one file twice and another missing would satisfy the
    // first check alone.
    EXPECT_EQ(unique.size(), static_cast<std::size_t>(kFiles));
}

// A lock file made and removed without pause: its changes arrive while the loop
// still runs, and what arrives once it stops is no backlog but where it ended.
TEST_F(WatchCommandsTest, AFileFlickeringWithoutPauseIsReportedWhileItFlickers) {
    ASSERT_TRUE(watch("w", root).ok);
    const std::string lock = root + "/.lock";
    // Bounds the loop, so that the test fails instead of running forever when nothing is reported.
    constexpr long kMaxLoops = 2'000'000;
    long loops = 0;
    bool reported = false;
    while (!reported && loops < kMaxLoops) {
        int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
        ASSERT_EQ(::unlink(lock.c_str()), 0);
        // Reading the changes copies the whole record, so it is done only once in 1000 rounds to
        // keep the flicker nearly uninterrupted.
        if (++loops % 1000 == 0) reported = !fs.changes().empty();
    }
    ASSERT_TRUE(reported) << "nothing reported during " << loops << " loops";
    const std::size_t during = fs.changes().size();
    std::this_thread::sleep_for(kSettle);
    auto seen = fs.changes();
    // After the loop only its last state may still be pending, so at most two more events are
    // allowed. A longer tail would mean that changes had queued up.
    EXPECT_LE(seen.size() - during, 2u) << joined(std::vector(seen.begin() + during, seen.end()));
    // js adds the surrounding quotes, so the whole path has to match and not merely its beginning.
    for (const auto& e : seen) EXPECT_NE(e.find(js(lock)), std::string::npos) << e;
    // The page ends where the folder is: without the lock file.
    EXPECT_EQ(seen.back(), change_json("w", lock, "remove")) << joined(seen);
}

// Arrival times of changes, to check the debounce on the real watcher.
class TimedSink : public FsEventSink {
public:
    // The time is taken at delivery, under the same lock that wait_for holds while it searches the
    // record.
    void emit(const FsChangeEvent& event) override {
        std::lock_guard lock(mutex_);
        arrivals_.push_back({event, std::chrono::steady_clock::now()});
        arrived_.notify_all();
    }
    std::optional<std::chrono::steady_clock::time_point> wait_for(const FsChangeEvent& event) {
        std::unique_lock lock(mutex_);
        std::optional<std::chrono::steady_clock::time_point> when;
        // The condition is tested before sleeping, so an event that arrived earlier is found at
        // once. If several match, the latest time wins; after five seconds without a match the
        // result stays empty.
        arrived_.wait_for(lock, 5s, [&] {
            for (const auto& [e, t] : arrivals_)
                if (e == event) when = t;
            return when.has_value();
        });
        return when;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::pair<FsChangeEvent, std::chrono::steady_clock::time_point>> arrivals_;
};

TEST(WatchDebounce, AChangeIsReportedOnlyAfterItsPathWasQuietForTheDebounceTime) {
    TempDir tmp;
    auto sink = std::make_shared<TimedSink>();
    FsWatchers watchers(sink);
    HiveRoots roots;
    ASSERT_TRUE(roots.register_root("h", tmp.path()));
    ASSERT_TRUE(start_watch("t", tmp.path(), roots, watchers));
    // Taken before the write, so the measured span covers the write as well as the quiet time. A
    // start taken afterwards could make a correct delay look too short.
    auto created = std::chrono::steady_clock::now();
    write_file(tmp / "file.txt", "x");
    auto arrived = sink->wait_for(FsChangeEvent{"t", tmp / "file.txt", FsChangeKind::Create});
    ASSERT_TRUE(arrived);
    // Only the lower bound is checked, because a busy machine may deliver later; the upper bound
    // is the five seconds in wait_for.
    EXPECT_GE(*arrived - created, kWatchDebounce);
}

}  // namespace
}  // namespace quellorn::fs
