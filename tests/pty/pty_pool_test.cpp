// The pool on real ptys running /bin/sh.
#include <dirent.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "json/writer.hpp"
#include "pty/pty_pool.hpp"
#include "recording_sink.hpp"
#include "test_support.hpp"
#include "util/utf8.hpp"

namespace quellorn::testing {
namespace {

using pty::PtyExitStatus;
using pty::SpawnOpts;

// Polls `done` until it holds; the bound only keeps a failing test from hanging.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    // steady_clock is used because a change of the wall clock must not shorten or stretch the
    // wait.
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last check after the deadline, so a condition that came true during the final sleep
    // still counts.
    return done();
}

// The session id in /proc/<pid>/stat, or -1 when the process is gone (or a zombie).
long session_of(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return -1;
    // The command name sits in parentheses and may itself hold spaces or a ')', so fields are
    // counted from the last one. In "42 (a b) S 1 42 42" the +2 skips ") " and reading starts at
    // the state S.
    const auto close = stat.rfind(')');
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    long ppid = 0, pgrp = 0, sid = 0;
    rest >> state >> ppid >> pgrp >> sid;
    // A zombie keeps its stat entry until its parent reaps it, so without this an ended process
    // would still look alive.
    if (state == "Z") return -1;
    return sid;
}

// Reads the field just before the session id. A process that leads its own group has a group id
// equal to its pid. Call it while the process exists, since the parsing relies on a stat line
// being there.
long process_group_of(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string state;
    long ppid = 0, pgrp = 0;
    rest >> state >> ppid >> pgrp;
    return pgrp;
}

// Live (not zombie) processes whose session is `leader`.
int session_size(long leader) {
    int count = 0;
    DIR* proc = ::opendir("/proc");
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // /proc also holds names such as "self". strtol stops at their first letter, so *end is
        // not the terminator and the entry is skipped.
        if (*end == '\0' && pid > 0 && session_of(pid) == leader) ++count;
    }
    ::closedir(proc);
    return count;
}

// The count includes "." and "..", and for /proc/self/fd also the descriptor opened here. Each
// call carries the same surplus, so compare two results and do not read one as an exact number.
std::size_t entries_in(const char* folder) {
    std::size_t count = 0;
    DIR* dir = ::opendir(folder);
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
    return count;
}

// The number after "<label>=" in `text`.
long number_after(const std::string& text, const std::string& label) {
    const auto at = text.find(label + "=");
    if (at == std::string::npos) return -1;
    // strtol stops at the first character that is not a digit, so the line ending after the number
    // does no harm. A missing label gives -1, which callers rule out with ASSERT_GT.
    return std::strtol(text.c_str() + at + label.size() + 1, nullptr, 10);
}

// Members are destroyed in reverse order, so the pool goes first, while the sink and the folder
// its shells run in still exist. Tests that need another limit replace `pool` before they spawn
// anything.
struct PoolTest : ::testing::Test {
    TempDir root;
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    std::unique_ptr<pty::PtyPool> pool = std::make_unique<pty::PtyPool>(sink, 64);

    // Without flow control: these tests read what arrives and acknowledge nothing.
    SpawnOpts sh(std::vector<std::string> args = {}, std::string hive = "hive-1") {
        SpawnOpts opts{std::move(hive), "/bin/sh", std::move(args), root.str(), {}, 80, 24};
        opts.flow_control = false;
        return opts;
    }
    std::string spawn(const SpawnOpts& opts) {
        // A fatal assertion cannot be used in a function that returns a value, so a failed spawn
        // is recorded and an empty id returned. The test then goes on and fails at its next wait.
        auto id = pool->spawn(opts);
        EXPECT_TRUE(id.has_value()) << (id ? "" : id.error().display());
        return id.value_or("");
    }
    // A fatal failure here leaves only this helper; the calling test continues.
    void type(const std::string& id, const std::string& text) { ASSERT_TRUE(pool->write(id, text)); }
};

TEST_F(PoolTest, ShellEchoesTypedInputAndRunsInTheGivenFolder) {
    const std::string id = spawn(sh());
    ASSERT_EQ(id.size(), 36u);
    // The terminal echoes the typed line, which contains "sum=$((40+2))" but not "sum=42". Finding
    // "sum=42" therefore proves that the shell evaluated the line.
    type(id, "echo \"sum=$((40+2))\"; pwd\n");
    ASSERT_TRUE(sink->wait_for_output(id, "sum=42"));
    ASSERT_TRUE(sink->wait_for_output(id, root.str()));
    EXPECT_NE(sink->output(id).find("echo \"sum=$((40+2))\""), std::string::npos) << "the typed line is echoed";
    type(id, "exit 0\n");
    ASSERT_TRUE(sink->wait_for_exit(id));
    EXPECT_EQ(*sink->exit_of(id), (PtyExitStatus{0, std::nullopt}));
}

TEST_F(PoolTest, OutputWrittenJustBeforeTheEndArrivesAndTheSessionLeavesThePool) {
    const std::string id = spawn(sh({"-c", "printf hello; exit 3"}));
    ASSERT_TRUE(sink->wait_for_exit(id));
    EXPECT_EQ(*sink->exit_of(id), (PtyExitStatus{3, std::nullopt}));
    ASSERT_TRUE(sink->wait_for_output(id, "hello"));
    // The exit report may arrive before the session has been taken out of the pool, so the count
    // is polled instead of checked once.
    EXPECT_TRUE(eventually([&] { return pool->count() == 0; }));
    EXPECT_EQ(pool->write(id, "x").error().display(), "pty not found: " + id);
    EXPECT_EQ(sink->exit_count(id), 1u);
}

// The shell sends the signal to itself, since $$ is its own pid. An exit status carries either a
// code or a signal name, and here the code is empty.
TEST_F(PoolTest, ChildEndedByASignalReportsNoCodeAndTheSignalsName) {
    const std::string id = spawn(sh({"-c", "kill -TERM $$"}));
    ASSERT_TRUE(sink->wait_for_exit(id));
    EXPECT_EQ(*sink->exit_of(id), (PtyExitStatus{std::nullopt, "SIGTERM"}));
}

TEST_F(PoolTest, EnvironmentIsMergedAndTermIsSetWhenMissing) {
    // TERM is removed from the test's own environment first; otherwise the child could simply
    // inherit a value and the default would not show.
    ScopedEnv no_term("TERM", std::nullopt);
    ScopedEnv inherited("QUELLORN_PTY_TEST_INHERITED", "from-parent");
    auto opts = sh({"-c", "echo \"[$TERM|$QUELLORN_PTY_TEST_INHERITED|$EXTRA]\""});
    opts.env = {{"EXTRA", "given"}};
    const std::string id = spawn(opts);
    ASSERT_TRUE(sink->wait_for_output(id, "]"));
    EXPECT_NE(sink->output(id).find("[xterm-256color|from-parent|given]"), std::string::npos) << sink->output(id);

    // This replaces the whole map, so EXTRA is gone and the third field prints empty, while the
    // inherited variable is still there. A given TERM wins over the default.
    opts.env = {{"TERM", "dumb"}};
    const std::string id2 = spawn(opts);
    ASSERT_TRUE(sink->wait_for_output(id2, "]"));
    EXPECT_NE(sink->output(id2).find("[dumb|from-parent|]"), std::string::npos) << sink->output(id2);
}

TEST_F(PoolTest, ResizeReachesTheChild) {
    const std::string id = spawn(sh());
    // resize takes columns before rows, but stty prints rows first, so 101 by 37 reads back as "37
    // 101". Both differ from the 80 and 24 used at the start.
    ASSERT_TRUE(pool->resize(id, 101, 37));
    type(id, "stty size\n");
    ASSERT_TRUE(sink->wait_for_output(id, "37 101"));
    EXPECT_TRUE(pool->kill(id));
    ASSERT_TRUE(sink->wait_for_exit(id));
}

// An agent started from an interactive shell runs in a process group of its
// own. This one ignores SIGHUP and SIGTERM; killing the session must still end it.
TEST_F(PoolTest, KillEndsTheShellAndAJobInItsOwnProcessGroup) {
    // Ignored signals stay ignored across exec, so the sleep inherits the trap. exec also keeps
    // the pid, which makes the printed $$ the pid of the sleep.
    write_script(root / "agent", "trap '' HUP TERM\necho agent=$$\nexec sleep 1000");
    // set -m turns on job control, which puts the agent in a process group of its own. The echo
    // after it leaves the shell something to do, so it has to stay as the agent's parent.
    const std::string id = spawn(sh({"-c", "set -m; echo leader=$$; ./agent; echo after"}));
    ASSERT_TRUE(sink->wait_for_output(id, "agent="));
    const long leader = number_after(sink->output(id), "leader");
    const long agent = number_after(sink->output(id), "agent");
    ASSERT_GT(leader, 0);
    ASSERT_GT(agent, 0);
    ASSERT_TRUE(eventually([&] { return process_group_of(agent) == agent; })) << "the job has its own group";
    // The group differs but the session is the shared one, so a signal sent only to the leader's
    // group would miss the agent.
    ASSERT_EQ(session_of(agent), leader);

    ASSERT_TRUE(pool->kill(id));
    ASSERT_TRUE(sink->wait_for_exit(id));
    // This is the status of the shell, which has no trap and dies of the hang-up. The agent's own
    // end is not reported and has to be looked up in /proc.
    EXPECT_EQ(*sink->exit_of(id), (PtyExitStatus{std::nullopt, "SIGHUP"}));
    EXPECT_TRUE(eventually([&] { return session_of(agent) == -1; })) << "the agent outlived the kill";
    EXPECT_TRUE(eventually([&] { return session_size(leader) == 0 && pool->count() == 0; }));
}

TEST_F(PoolTest, KillOfASessionWhoseChildAlreadyEndedStillSucceeds) {
    // The shell dies of the hang-up; its HUP-ignoring child keeps the session in
    // the pool until the grace period ends.
    write_script(root / "stubborn", "trap '' HUP TERM\necho ready\nexec sleep 1000");
    const std::string id = spawn(sh({"-c", "./stubborn"}));
    ASSERT_TRUE(sink->wait_for_output(id, "ready"));
    ASSERT_TRUE(pool->kill(id));
    ASSERT_TRUE(sink->wait_for_exit(id));
    EXPECT_EQ(*sink->exit_of(id), (PtyExitStatus{std::nullopt, "SIGHUP"}));
    // The id is still in the pool during the grace period, so a second kill succeeds instead of
    // answering not_found. It must not cause a second exit report either, which the last check
    // covers.
    EXPECT_TRUE(pool->kill(id));
    EXPECT_TRUE(eventually([&] { return pool->count() == 0; }));
    EXPECT_EQ(sink->exit_count(id), 1u);
}

TEST_F(PoolTest, ABackgroundJobDoesNotKeepAnEndedSessionInThePool) {
    write_script(root / "stubborn", "trap '' HUP TERM\nexec sleep 1000");
    // The job is started with &, so the shell exits with 5 at once while the job lives on in the
    // same session. The pool must drop the session without waiting for it.
    const std::string id = spawn(sh({"-c", "./stubborn & echo job=$!; exit 5"}));
    ASSERT_TRUE(sink->wait_for_exit(id));
    EXPECT_EQ(*sink->exit_of(id), (PtyExitStatus{5, std::nullopt}));
    EXPECT_TRUE(eventually([&] { return pool->count() == 0; }));
    ASSERT_TRUE(sink->wait_for_output(id, "job="));
    const long job = number_after(sink->output(id), "job");
    // number_after gives -1 when the label is missing, and kill with -1 or 0 would signal a whole
    // set of processes. This check must stay ahead of the kill.
    ASSERT_GT(job, 0);
    ::kill(static_cast<pid_t>(job), SIGKILL);
}

TEST_F(PoolTest, LimitCountsKilledSessionsUntilTheirChildHasEnded) {
    pool = std::make_unique<pty::PtyPool>(sink, 2);
    write_script(root / "stubborn", "trap '' HUP TERM\necho ready\nexec sleep 1000");
    const std::string first = spawn(sh({"-c", "./stubborn"}));
    const std::string second = spawn(sh({"-c", "./stubborn"}));
    // "ready" is printed after the trap is set. Killing earlier could end the script by SIGHUP,
    // and its slot might be free before the refused spawn below.
    ASSERT_TRUE(sink->wait_for_output(first, "ready"));
    auto refused = pool->spawn(sh());
    ASSERT_FALSE(refused);
    EXPECT_EQ(json::to_string(refused.error().to_json_value()),
              R"({"kind":"limit_exceeded","message":"limit exceeded: max 2"})");

    ASSERT_TRUE(pool->kill(first));
    // Until the grace period ends the stubborn child keeps its session alive.
    EXPECT_EQ(pool->spawn(sh()).error().kind(), errors::PtyError::Kind::LimitExceeded);
    ASSERT_TRUE(sink->wait_for_exit(first));
    // The slot is freed when the session leaves the pool, which may be later than the exit report,
    // so the third spawn waits for the count to drop to 1.
    ASSERT_TRUE(eventually([&] { return pool->count() == 1; }));
    const std::string third = spawn(sh());
    EXPECT_FALSE(third.empty());
}

// Zero is a real limit that admits nothing; it does not stand for "unlimited" or for the default.
TEST_F(PoolTest, LimitZeroRefusesEverySpawn) {
    pool = std::make_unique<pty::PtyPool>(sink, 0);
    auto refused = pool->spawn(sh());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "limit exceeded: max 0");
    EXPECT_EQ(pool->count(), 0u);
}

TEST_F(PoolTest, UnknownIdsAndUnstartableProgramsAnswerTheirErrors) {
    for (auto error : {pool->write("nope", "x").error(), pool->resize("nope", 80, 24).error(), pool->kill("nope").error()})
        EXPECT_EQ(json::to_string(error.to_json_value()), R"({"kind":"not_found","message":"pty not found: nope"})");

    auto opts = sh();
    opts.cmd = "quellorn-no-such-program";
    auto missing = pool->spawn(opts);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().display(), "spawn failed: No such file or directory");

    opts = sh();
    // A missing working folder fails the spawn just as a missing program does. Neither attempt may
    // leave an entry behind, so the count stays 0.
    opts.cwd = (root / "not-there").string();
    EXPECT_EQ(pool->spawn(opts).error().kind(), errors::PtyError::Kind::SpawnFailed);
    EXPECT_EQ(pool->count(), 0u);
}

TEST_F(PoolTest, KillHiveKillsExactlyThatHivesSessions) {
    const std::string a = spawn(sh({}, "h"));
    const std::string b = spawn(sh({}, "h"));
    const std::string c = spawn(sh({}, "H"));
    auto stats = pool->stats();
    EXPECT_EQ(stats.count, 3u);
    EXPECT_EQ(stats.limit, 64u);
    // Hive names are compared by case, so "h" and "H" are two hives. The list is sorted by name
    // and not by time of spawning: 'H' has the lower byte value and comes first although it was
    // spawned last.
    EXPECT_EQ(stats.per_hive, (std::vector<std::pair<std::string, std::uint64_t>>{{"H", 1}, {"h", 2}}));
    EXPECT_EQ(pool->kill_hive("nobody"), 0u);
    EXPECT_EQ(pool->kill_hive("h"), 2u);
    ASSERT_TRUE(sink->wait_for_exit(a));
    ASSERT_TRUE(sink->wait_for_exit(b));
    ASSERT_TRUE(eventually([&] { return pool->count() == 1; }));
    // Checked once the other two sessions have left the pool, so a kill that also hit the third
    // would have had time to show.
    EXPECT_FALSE(sink->exit_of(c));
    EXPECT_EQ(pool->stats().per_hive, (std::vector<std::pair<std::string, std::uint64_t>>{{"H", 1}}));
}

// With output post-processing off, the bytes the child writes are the bytes delivered.
TEST_F(PoolTest, EveryByteValueArrivesExactlyAcrossBatches) {
    std::string data;
    // 600 rounds of 256 values make 153600 bytes, and the two markers bring the expected output to
    // 153602. That is large enough to need several batches.
    for (int round = 0; round < 600; ++round)
        for (int b = 0; b < 256; ++b) data += static_cast<char>(b);
    write_file(root / "bytes.bin", data);
    // raw switches off the translation of a newline to carriage return and newline, and -echo
    // keeps input out of the output. The '<' and '>' show that nothing was lost or added at either
    // end.
    const std::string id = spawn(sh({"-c", "stty raw -echo; printf '<'; cat bytes.bin; printf '>'"}));
    ASSERT_TRUE(sink->wait_until([&] { return sink->output(id).size() >= data.size() + 2; }));
    EXPECT_TRUE(sink->output(id) == "<" + data + ">");
    EXPECT_GT(sink->batches(id).size(), 2u);
}

TEST_F(PoolTest, MultiByteCharactersAreNeverCutBetweenBatches) {
    std::string text;
    // The characters take 3, 2 and 4 bytes in turn, so a fixed batch size keeps falling at
    // different places inside them. 13333 full turns of 9 bytes plus one check mark give 120000
    // bytes.
    for (int i = 0; i < 40000; ++i) text += i % 3 == 0 ? "\xE2\x9C\x93" : i % 3 == 1 ? "\xC3\xA9" : "\xF0\x9F\x98\x80";
    write_file(root / "text.txt", text);
    const std::string id = spawn(sh({"-c", "stty raw -echo; cat text.txt"}));
    ASSERT_TRUE(sink->wait_until([&] { return sink->output(id).size() >= text.size(); }));
    EXPECT_TRUE(sink->output(id) == text);
    const auto batches = sink->batches(id);
    EXPECT_GT(batches.size(), 2u);
    // utf8_lossy puts a replacement mark where a character is cut, so a batch equals its lossy
    // form only when it holds whole characters.
    for (const auto& batch : batches) EXPECT_EQ(util::utf8_lossy(batch), batch) << "a batch holds a cut character";
}

// A child that never reads its input must not hold the caller of write.
TEST_F(PoolTest, WritingToAChildThatDoesNotReadNeverBlocks) {
    // Raw mode: a canonical-mode line discipline would swallow (and drop) input
    // without newlines endlessly, so the pty would never push back.
    const std::string id = spawn(sh({"-c", "stty raw -echo; echo ready; exec sleep 1000"}));
    ASSERT_TRUE(sink->wait_for_output(id, "ready"));
    const std::string megabyte(1 << 20, 'x');
    // Eight writes of 1 MiB are accepted although the child reads none of it, so the pool has to
    // queue them. The ninth goes over what it will hold and is refused with an error instead of
    // waiting.
    ASSERT_TRUE(pool->write(id, megabyte));
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(pool->write(id, megabyte)) << i;
    auto refused = pool->write(id, megabyte);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), errors::PtyError::Kind::Io);
    EXPECT_EQ(sink->errors(id).size(), 1u);
    // The sink gets the bare message and the caller gets the same one behind "io error: ", so both
    // tell of one failure.
    EXPECT_EQ("io error: " + sink->errors(id).front(), refused.error().display());
    // Other operations still answer.
    EXPECT_TRUE(pool->resize(id, 90, 30));
    EXPECT_TRUE(pool->kill(id));
    ASSERT_TRUE(sink->wait_for_exit(id));
}

TEST_F(PoolTest, EndedSessionsLeaveNoDescriptorOrThreadBehind) {
    // Each entry in this folder is a thread of the test process. The number is taken before the
    // first spawn and so includes threads that exist without a session.
    const std::size_t threads = entries_in("/proc/self/task");
    // Warm up whatever the first session allocates once.
    {
        const std::string id = spawn(sh({"-c", "exit 0"}));
        ASSERT_TRUE(sink->wait_for_exit(id));
    }
    ASSERT_TRUE(eventually([&] { return pool->count() == 0 && entries_in("/proc/self/task") <= threads; }))
        << "threads: " << entries_in("/proc/self/task");
    // Descriptors are counted only after one full session has come and gone, so that anything
    // opened once and kept is part of the baseline.
    const std::size_t fds = entries_in("/proc/self/fd");
    std::vector<std::string> ids;
    // The 40 sessions may all be open together, which stays below the fixture's limit of 64.
    for (int i = 0; i < 40; ++i) ids.push_back(spawn(sh({"-c", "echo $$"})));
    for (const auto& id : ids) ASSERT_TRUE(sink->wait_for_exit(id));
    EXPECT_TRUE(eventually([&] {
        // At most as many as before: a sanitizer's own helpers may come and go meanwhile.
        return pool->count() == 0 && entries_in("/proc/self/fd") <= fds && entries_in("/proc/self/task") <= threads;
    })) << "fds " << entries_in("/proc/self/fd") << " vs " << fds << ", threads " << entries_in("/proc/self/task")
        << " vs " << threads;
}

}  // namespace
}  // namespace quellorn::testing
