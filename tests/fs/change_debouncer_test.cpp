// The debouncing rules with a clock the test moves by hand.
#include <gtest/gtest.h>

#include "fs/change_debouncer.hpp"

namespace quellorn::fs {

// GoogleTest finds this by argument-dependent lookup, which searches the namespace of
// DebouncedChange but not the unnamed one below; moved there, it would be ignored and failures
// would lose their readable output.
void PrintTo(const DebouncedChange& c, std::ostream* os) {
    *os << json::name_of(c.kind);
    for (const auto& p : c.paths) *os << ' ' << p;
}

namespace {

using namespace std::chrono_literals;
using Kind = FsChangeKind;

// Time is passed into each call, so no test sleeps and exact boundaries such as 79 and 80 ms can
// be checked.
class ChangeDebouncerTest : public ::testing::Test {
protected:
    ChangeDebouncer::Clock::time_point at(int ms) const { return t0 + std::chrono::milliseconds(ms); }
    static DebouncedChange change(Kind kind, std::vector<std::string> paths) { return {kind, std::move(paths)}; }

    static constexpr std::size_t kCapacity = 100;
    // In order: the quiet time a path needs before it is reported, the longest it can be
    // postponed, and the number of changes held. "/r" is the path reported when single changes
    // have been given up.
    ChangeDebouncer debouncer{{50ms, 250ms, kCapacity}, "/r"};
    ChangeDebouncer::Clock::time_point t0 = ChangeDebouncer::Clock::now();
};

TEST_F(ChangeDebouncerTest, ACreatedAndWrittenFileIsOneCreationOnceQuiet) {
    debouncer.add(Kind::Create, "/r/a", at(0));
    debouncer.add(Kind::Modify, "/r/a", at(10));
    debouncer.add(Kind::Other, "/r/a", at(20));
    debouncer.add(Kind::Modify, "/r/a", at(30));
    // Counted from the last change, not the first: 30 + 50 = 80. The later writes add nothing to
    // the creation but do push it back.
    EXPECT_EQ(debouncer.next_due(), at(80));
    EXPECT_TRUE(debouncer.take_ready(at(79)).empty());
    EXPECT_EQ(debouncer.take_ready(at(80)), (std::vector{change(Kind::Create, {"/r/a"})}));
    EXPECT_TRUE(debouncer.empty());
    // With nothing held there is no due time, so a caller has nothing to wake up for.
    EXPECT_FALSE(debouncer.next_due());
}

TEST_F(ChangeDebouncerTest, RepeatedWritesOfAnExistingFileAreOneModificationAndOneOther) {
    for (int ms : {0, 5, 10}) {
        debouncer.add(Kind::Modify, "/r/a", at(ms));
        debouncer.add(Kind::Other, "/r/a", at(ms + 1));
    }
    // Modify and Other do not absorb each other, so each is kept once. The last change came at 10
    // + 1 = 11, which makes the path due at 61.
    EXPECT_EQ(debouncer.take_ready(at(61)), (std::vector{change(Kind::Modify, {"/r/a"}), change(Kind::Other, {"/r/a"})}));
    // Once delivered, the next write is news again.
    debouncer.add(Kind::Modify, "/r/a", at(100));
    EXPECT_EQ(debouncer.take_ready(at(150)), (std::vector{change(Kind::Modify, {"/r/a"})}));
}

TEST_F(ChangeDebouncerTest, CreationsRemovalsAndRenamesKeepTheirOrder) {
    debouncer.add(Kind::Remove, "/r/a", at(0));
    debouncer.add(Kind::Create, "/r/a", at(1));
    debouncer.add(Kind::Modify, "/r/a", at(2));
    debouncer.add_rename("/r/a", "/r/b", at(3));
    debouncer.add(Kind::Create, "/r/c", at(4));
    debouncer.add(Kind::Modify, "/r/b", at(5));
    debouncer.add(Kind::Remove, "/r/d", at(6));
    // The last path touched is /r/d at 6, so by 56 everything is quiet. The write to the new /r/a
    // is absorbed by its creation, but the write to /r/b after the rename stays a change of its
    // own.
    EXPECT_EQ(debouncer.take_ready(at(56)),
              (std::vector{change(Kind::Remove, {"/r/a"}), change(Kind::Create, {"/r/a"}), change(Kind::Rename, {"/r/a", "/r/b"}),
                           change(Kind::Create, {"/r/c"}), change(Kind::Modify, {"/r/b"}), change(Kind::Remove, {"/r/d"})}));
}

// What one path's changes merge into before they are reported.
TEST_F(ChangeDebouncerTest, APathsChangesMergeIntoWhatTheyAmountTo) {
    struct Case {
        const char* name;
        std::vector<Kind> kinds;
        std::vector<Kind> reported;
    };
    // 3000 changes that end in a removal, so nothing should be left to report.
    const std::vector<Kind> flicker = [] {
        std::vector<Kind> kinds;
        for (int i = 0; i < 1000; ++i) kinds.insert(kinds.end(), {Kind::Create, Kind::Modify, Kind::Remove});
        return kinds;
    }();
    std::vector<Kind> flicker_then_kept = flicker;
    flicker_then_kept.push_back(Kind::Create);
    std::vector<Kind> replaced_again_and_again;
    for (int i = 0; i < 1000; ++i) replaced_again_and_again.insert(replaced_again_and_again.end(), {Kind::Remove, Kind::Create});
    // What counts is whether the file was there before the first change. One that was created and
    // removed again leaves nothing, but one that was removed first did exist, so remove, create,
    // remove still comes out as a removal.
    const Case cases[] = {
        {"written while new", {Kind::Create, Kind::Modify, Kind::Other, Kind::Modify}, {Kind::Create}},
        {"written again and again", {Kind::Modify, Kind::Other, Kind::Modify, Kind::Other}, {Kind::Modify, Kind::Other}},
        {"came and went", {Kind::Create, Kind::Other, Kind::Remove}, {}},
        {"came and went a thousand times", flicker, {}},
        {"came and went, then stayed", flicker_then_kept, {Kind::Create}},
        {"replaced", {Kind::Remove, Kind::Create, Kind::Modify}, {Kind::Remove, Kind::Create}},
        {"replaced a thousand times", replaced_again_and_again, {Kind::Remove, Kind::Create}},
        {"replaced, then gone", {Kind::Remove, Kind::Create, Kind::Remove}, {Kind::Remove}},
        {"written, then gone", {Kind::Modify, Kind::Other, Kind::Remove}, {Kind::Remove}},
        {"moved away twice", {Kind::Rename, Kind::Rename}, {Kind::Rename}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new debouncer for each case, so nothing held or remembered from one can affect the
        // next.
        ChangeDebouncer fresh({50ms, 250ms, kCapacity}, "/r");
        for (Kind kind : c.kinds) fresh.add(kind, "/r/f", at(0));
        std::vector<DebouncedChange> expected;
        for (Kind kind : c.reported) expected.push_back(change(kind, {"/r/f"}));
        // At most two changes stay held for the path, even after thousands of additions; memory
        // must not grow with the number of events.
        EXPECT_LE(fresh.size(), 2u);
        EXPECT_EQ(fresh.take_ready(at(50)), expected);
        EXPECT_TRUE(fresh.empty());
    }
}

TEST_F(ChangeDebouncerTest, PathsFlushOnTheirOwnButNeverAheadOfAnEarlierChange) {
    debouncer.add(Kind::Create, "/r/a", at(0));
    debouncer.add(Kind::Create, "/r/x", at(0));
    debouncer.add_rename("/r/a", "/r/b", at(10));
    debouncer.add(Kind::Modify, "/r/b", at(40));
    debouncer.add(Kind::Create, "/r/y", at(45));
    // /r/x is quiet; /r/a's creation waits for its path, which the rename touched at 10.
    EXPECT_EQ(debouncer.take_ready(at(55)), (std::vector{change(Kind::Create, {"/r/x"})}));
    EXPECT_EQ(debouncer.take_ready(at(60)), (std::vector{change(Kind::Create, {"/r/a"})}));
    // /r/b was last touched at 40, so it is due at 40 + 50 = 90, and the rename with it.
    EXPECT_EQ(debouncer.next_due(), at(90));
    // The rename waits for /r/b, and /r/b's modification waits for the rename.
    EXPECT_TRUE(debouncer.take_ready(at(89)).empty());
    // By 95 /r/y, created at 45, is quiet as well, so all three come out together in the order
    // they happened.
    EXPECT_EQ(debouncer.take_ready(at(95)), (std::vector{change(Kind::Rename, {"/r/a", "/r/b"}), change(Kind::Modify, {"/r/b"}),
                                                         change(Kind::Create, {"/r/y"})}));
}

TEST_F(ChangeDebouncerTest, KeepsPostponingAPathThatStaysBusyUpToTheLongestWait) {
    // Writes 20 ms apart never leave the 50 ms of quiet, and the last check in the loop is at 220
    // + 19 = 239, still short of the longest wait.
    for (int ms = 0; ms <= 220; ms += 20) {
        debouncer.add(Kind::Modify, "/r/log", at(ms));
        EXPECT_TRUE(debouncer.take_ready(at(ms + 19)).empty());
    }
    // Quiet alone would give 220 + 50 = 270; the longest wait, counted from the first write at 0,
    // cuts that to 250.
    EXPECT_EQ(debouncer.next_due(), at(250));
    EXPECT_EQ(debouncer.take_ready(at(250)), (std::vector{change(Kind::Modify, {"/r/log"})}));
}

// A lock file created and removed in a tight loop: what is held stays a few
// changes, and while the loop runs its changes are still reported within the
// longest wait.
TEST_F(ChangeDebouncerTest, AFileFlickeringWithoutPauseIsHeldSmallAndStillReported) {
    constexpr int kLoops = 1'000'000;
    std::size_t most_held = 0;
    int reports = 0;
    auto last_report = at(0);
    // Subtracting a time from itself gives a zero in the clock's own duration type.
    auto longest_silence = last_report - last_report;
    auto now = at(0);
    for (int i = 0; i < kLoops; ++i) {
        now += 1us;  // a million loops make one second
        debouncer.add(Kind::Create, "/r/.lock", now);
        debouncer.add(Kind::Modify, "/r/.lock", now);
        debouncer.add(Kind::Remove, "/r/.lock", now);
        // Ending on a creation leaves something to report at each wake-up, although the removal
        // before it has just cancelled the earlier creation.
        debouncer.add(Kind::Create, "/r/.lock", now);
        most_held = std::max(most_held, debouncer.size());
        if (i % 1000 == 999) {  // the watch's thread wakes about every millisecond
            if (!debouncer.take_ready(now).empty()) {
                longest_silence = std::max(longest_silence, now - last_report);
                last_report = now;
                ++reports;
            }
        }
    }
    EXPECT_LE(most_held, 2u);
    // One second holds four waits of 250 ms; three leaves room for the wake-ups. If the wait
    // started afresh whenever a creation was cancelled, it would never run out here and nothing
    // would be reported.
    EXPECT_GE(reports, 3);
    // The longest wait plus the one millisecond that can pass before the next wake-up.
    EXPECT_LE(longest_silence, 251ms);
}

TEST_F(ChangeDebouncerTest, PastItsCapacityEverythingGivesWayToOneChangeOfTheWholePlace) {
    // A thousand different paths against a capacity of 100, so merging by path cannot keep the
    // number down.
    for (std::size_t i = 0; i < 10 * kCapacity; ++i) {
        debouncer.add(Kind::Create, "/r/file" + std::to_string(i), at(0));
        EXPECT_LE(debouncer.size(), kCapacity);
    }
    debouncer.add_rename("/r/x", "/r/y", at(10));
    // The rename is swallowed by the single change too, but it still counts as activity: due at 10
    // + 50 = 60.
    EXPECT_EQ(debouncer.size(), 1u);
    // It waits for quiet like any change, then the watch reports singly again.
    EXPECT_TRUE(debouncer.take_ready(at(59)).empty());
    EXPECT_EQ(debouncer.take_ready(at(60)), (std::vector{change(Kind::Other, {"/r"})}));
    debouncer.add(Kind::Create, "/r/after", at(70));
    EXPECT_EQ(debouncer.take_ready(at(120)), (std::vector{change(Kind::Create, {"/r/after"})}));

    // Changes lost by the system count the same.
    debouncer.add(Kind::Create, "/r/lost", at(200));
    debouncer.add_overflow(at(201));
    // The creation at 200 is not reported by itself; it is covered by the change of the whole
    // place, due at 201 + 50 = 251.
    EXPECT_EQ(debouncer.take_ready(at(251)), (std::vector{change(Kind::Other, {"/r"})}));
}

}  // namespace
}  // namespace quellorn::fs
