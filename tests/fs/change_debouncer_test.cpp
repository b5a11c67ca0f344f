// The debouncing rules with a clock the test moves by hand.
#include <gtest/gtest.h>

#include "fs/change_debouncer.hpp"

namespace quellorn::fs {

void PrintTo(const DebouncedChange& c, std::ostream* os) {
    *os << json::name_of(c.kind);
    for (const auto& p : c.paths) *os << ' ' << p;
}

namespace {

using namespace std::chrono_literals;
using Kind = FsChangeKind;

class ChangeDebouncerTest : public ::testing::Test {
protected:
    ChangeDebouncer::Clock::time_point at(int ms) const { return t0 + std::chrono::milliseconds(ms); }
    static DebouncedChange change(Kind kind, std::vector<std::string> paths) { return {kind, std::move(paths)}; }

    ChangeDebouncer debouncer{50ms};
    ChangeDebouncer::Clock::time_point t0 = ChangeDebouncer::Clock::now();
};

TEST_F(ChangeDebouncerTest, ACreatedAndWrittenFileIsOneCreationOnceQuiet) {
    debouncer.add(Kind::Create, "/r/a", at(0));
    debouncer.add(Kind::Modify, "/r/a", at(10));
    debouncer.add(Kind::Other, "/r/a", at(20));
    debouncer.add(Kind::Modify, "/r/a", at(30));
    EXPECT_EQ(debouncer.next_due(), at(80));
    EXPECT_TRUE(debouncer.take_ready(at(79)).empty());
    EXPECT_EQ(debouncer.take_ready(at(80)), (std::vector{change(Kind::Create, {"/r/a"})}));
    EXPECT_TRUE(debouncer.empty());
    EXPECT_FALSE(debouncer.next_due());
}

TEST_F(ChangeDebouncerTest, RepeatedWritesOfAnExistingFileAreOneModificationAndOneOther) {
    for (int ms : {0, 5, 10}) {
        debouncer.add(Kind::Modify, "/r/a", at(ms));
        debouncer.add(Kind::Other, "/r/a", at(ms + 1));
    }
    EXPECT_EQ(debouncer.take_ready(at(61)), (std::vector{change(Kind::Modify, {"/r/a"}), change(Kind::Other, {"/r/a"})}));
    // Once delivered, the next write is news again.
    debouncer.add(Kind::Modify, "/r/a", at(100));
    EXPECT_EQ(debouncer.take_ready(at(150)), (std::vector{change(Kind::Modify, {"/r/a"})}));
}

TEST_F(ChangeDebouncerTest, CreationsRemovalsAndRenamesKeepTheirOrder) {
    debouncer.add(Kind::Create, "/r/a", at(0));
    debouncer.add(Kind::Remove, "/r/a", at(1));
    debouncer.add(Kind::Create, "/r/a", at(2));
    debouncer.add(Kind::Modify, "/r/a", at(3));
    debouncer.add_rename("/r/a", "/r/b", at(4));
    debouncer.add(Kind::Modify, "/r/b", at(5));
    EXPECT_EQ(debouncer.take_ready(at(55)),
              (std::vector{change(Kind::Create, {"/r/a"}), change(Kind::Remove, {"/r/a"}), change(Kind::Create, {"/r/a"}),
                           change(Kind::Rename, {"/r/a", "/r/b"}), change(Kind::Modify, {"/r/b"})}));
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
    EXPECT_EQ(debouncer.next_due(), at(90));
    // The rename waits for /r/b, and /r/b's modification waits for the rename.
    EXPECT_TRUE(debouncer.take_ready(at(89)).empty());
    EXPECT_EQ(debouncer.take_ready(at(95)), (std::vector{change(Kind::Rename, {"/r/a", "/r/b"}), change(Kind::Modify, {"/r/b"}),
                                                         change(Kind::Create, {"/r/y"})}));
}

TEST_F(ChangeDebouncerTest, KeepsPostponingAPathThatStaysBusy) {
    for (int ms = 0; ms <= 200; ms += 20) {
        debouncer.add(Kind::Modify, "/r/log", at(ms));
        EXPECT_TRUE(debouncer.take_ready(at(ms + 19)).empty());
    }
    EXPECT_EQ(debouncer.take_ready(at(250)), (std::vector{change(Kind::Modify, {"/r/log"})}));
}

}  // namespace
}  // namespace quellorn::fs
