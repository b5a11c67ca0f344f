// The command frame: the sandbox, repository discovery and the cache, the
// lock per repository, the time limit, and the commands without a body of
// their own (git_is_repo, git_push).
#include <atomic>
#include <future>
#include <thread>

#include "git/command_frame.hpp"
#include "git/status.hpp"
#include "test_support.hpp"

namespace quellorn::testing {
namespace {

using namespace std::chrono_literals;

// Goes through the ways a root can be turned down, and shows that git_is_repo answers false where
// the other commands fail.
TEST(GitFrame, RootsOutsideTheSandbox) {
    GitHarness h;
    Repo repo;
    repo.commit_all("one");
    // No hive root registered: the same code as a path outside the roots.
    EXPECT_EQ(h.fails("git_status", "{\"root\":" + q(repo.path()) + "}"), R"({"code":"path_escape"})");
    EXPECT_EQ(h.ok("git_is_repo", "{\"root\":" + q(repo.path()) + "}"), "false");

    // Now a root is registered, but a different folder, so the repository is still outside.
    TempDir other;
    h.register_root(other.path());
    EXPECT_EQ(h.fails("git_status", "{\"root\":" + q(repo.path()) + "}"), R"({"code":"path_escape"})");
    EXPECT_EQ(h.ok("git_is_repo", "{\"root\":" + q(repo.path()) + "}"), "false");
    // A path of blanks counts as empty and is reported as such, not as an escape.
    EXPECT_EQ(h.fails("git_log", R"({"root":"  ","opts":{}})"), R"({"code":"other","message":"path is empty"})");
    // A hive folder that is no repository at all.
    EXPECT_EQ(h.fails("git_branches", "{\"root\":" + q(other.path()) + "}"), R"({"code":"not_a_repo"})");
    // The repository is looked for before the command says that it does not push.
    EXPECT_EQ(h.fails("git_push", "{\"root\":" + q(other.path()) + ",\"opts\":{}}"), R"({"code":"not_a_repo"})");
    EXPECT_EQ(h.ok("git_is_repo", "{\"root\":" + q(other.path()) + "}"), "false");
    // Neither the refused repository nor the plain folder left an entry behind.
    EXPECT_TRUE(h.cache->keys().empty());
}

// These errors are plain JSON strings, not objects with a code. "/x" is not a registered root, yet
// no path_escape comes back: arguments are decoded before the root is looked at.
TEST(GitFrame, ArgumentErrorsComeFromTheDispatcher) {
    GitHarness h;
    EXPECT_EQ(h.fails("git_status", "{}"),
              R"("invalid args `root` for command `git_status`: command git_status missing required key root")");
    EXPECT_EQ(h.fails("git_blame", R"({"root":"/x","file":"a","line":-1})"),
              R"("invalid args `line` for command `git_blame`: invalid value: integer `-1`, expected u32")");
    // Variant names are matched with their case, so "HEAD" is not "head".
    EXPECT_EQ(h.fails("git_diff", R"({"root":"/x","opts":{"from":"HEAD"}})"),
              R"("invalid args `opts` for command `git_diff`: unknown variant `HEAD`, expected one of `head`, `index`, `workdir`")");
    EXPECT_EQ(h.fails("git_stage", R"({"root":"/x","paths":"a.txt"})"),
              R"("invalid args `paths` for command `git_stage`: invalid type: string \"a.txt\", expected a sequence")");
    EXPECT_EQ(h.fails("git_log", R"({"root":"/x","opts":{"limit":1.5}})"),
              R"("invalid args `opts` for command `git_log`: invalid type: floating point `1.5`, expected usize")");
}

// Three spellings, two sub-folders and the top with a trailing slash, must end in one cache key:
// the work folder's path without that slash. Separate entries would mean separate locks for one
// repository.
TEST(GitFrame, SubFoldersShareOneCachedRepository) {
    GitHarness h;
    Repo repo;
    repo.write("a/x.txt", "x\n");
    repo.write("b/y.txt", "y\n");
    repo.commit_all("one");
    h.register_root(repo.path());
    h.ok("git_status", "{\"root\":" + q(repo / "a") + "}");
    h.ok("git_status", "{\"root\":" + q(repo / "b//") + "}");
    h.ok("git_branch_current", "{\"root\":" + q(repo.path() + "/") + "}");
    EXPECT_EQ(h.cache->keys(), std::vector<std::string>{repo.path()});
}

// Discovery walks up from the hive to the enclosing repository, which needs no commit for a
// status.
TEST(GitFrame, HiveInsideALargerRepositoryFindsIt) {
    GitHarness h;
    Repo repo;
    repo.write("hive/inner.txt", "inner\n");
    repo.write("outer.txt", "outer\n");
    h.register_root(repo / "hive");
    // Paths are given from the repository's work folder, and outer.txt is listed although it lies
    // above the hive: reading the status is not narrowed to the hive.
    auto status = h.ok("git_status", "{\"root\":" + q(repo / "hive") + "}");
    EXPECT_EQ(status,
              R"({"changes":[],"staged":[],"untracked":[{"path":"hive/inner.txt","status":"untracked"},{"path":"outer.txt","status":"untracked"}]})");
    EXPECT_EQ(h.ok("git_is_repo", "{\"root\":" + q(repo / "hive") + "}"), "true");
}

// A bare repository has no work folder. It counts as a repository for git_is_repo, while commands
// that go on to use it answer not_a_repo.
TEST(GitFrame, BareRepositoryIsFoundButNotServed) {
    GitHarness h;
    TempDir dir;
    git(dir.path(), {"init", "-q", "--bare", "-b", "main", "bare.git"});
    h.register_root(dir.path());
    const std::string root = q(dir / "bare.git");
    EXPECT_EQ(h.ok("git_is_repo", "{\"root\":" + root + "}"), "true");
    EXPECT_EQ(h.fails("git_status", "{\"root\":" + root + "}"), R"({"code":"not_a_repo"})");
    EXPECT_EQ(h.fails("git_push", "{\"root\":" + root + ",\"opts\":{}}"), R"({"code":"not_a_repo"})");
}

TEST(GitFrame, PushIsNotOffered) {
    GitHarness h;
    Repo repo;
    repo.commit_all("one");
    h.register_root(repo.path());
    // With a valid root and valid options the answer is not_implemented. The wrongly typed remote
    // below is still caught first, as arguments are decoded before the command runs.
    EXPECT_EQ(h.fails("git_push", "{\"root\":" + q(repo.path()) + R"(,"opts":{"remote":"origin","branch":"main"}})"),
              R"({"code":"not_implemented"})");
    EXPECT_EQ(h.fails("git_push", "{\"root\":" + q(repo.path()) + R"(,"opts":{"remote":1}})"),
              R"("invalid args `opts` for command `git_push`: invalid type: integer `1`, expected a string")");
}

// The cache holds eight repositories, so nine are needed to see one leave.
TEST(GitFrame, NinthRepositoryEvictsTheLeastRecentlyUsed) {
    git::RepoCache cache;
    std::vector<std::unique_ptr<Repo>> repos;
    for (int i = 0; i < 9; ++i) repos.push_back(std::make_unique<Repo>());
    // A failed open is recorded and gives a null handle, so the helper itself does not dereference
    // an empty result. The suffix allows another spelling of the same folder.
    auto open = [&](int i, const std::string& suffix = "") {
        auto handle = cache.open(repos[i]->path() + suffix);
        EXPECT_TRUE(handle.has_value()) << i;
        return handle ? *handle : nullptr;
    };
    // From oldest to newest the cache now holds 0 to 7.
    for (int i = 0; i < 8; ++i) open(i);
    open(0, "/.");  // the oldest is used again (another spelling of its folder), so the next oldest goes
    // Repository 0 was just used, so 1 is the oldest and has to make room.
    open(8);
    // Exactly one match is asked for, so a repository cached twice would fail as well.
    auto contains = [&](int i) {
        auto keys = cache.keys();
        return std::count(keys.begin(), keys.end(), repos[i]->path()) == 1;
    };
    EXPECT_EQ(cache.keys().size(), 8u);
    // The keys run from the most recently used to the least.
    EXPECT_EQ(cache.keys().front(), repos[8]->path());
    EXPECT_TRUE(contains(0));
    EXPECT_FALSE(contains(1));

    // A handle a body still holds outlives its eviction.
    auto held = open(3);
    // Opens the eight others so that 3 becomes the oldest. 0 is still cached; 1, 2, 4, 5, 6 and 7
    // push out 2, 4, 5, 6, 7 and 8 in turn, and opening 8 again finally pushes out 3.
    for (int i : {0, 1, 2, 4, 5, 6, 7, 8}) open(i);
    EXPECT_FALSE(contains(3));
    auto locked = held->lock();
    EXPECT_NE(locked.repo(), nullptr);
    // libgit2 ends a work folder's path with a slash, which the cache keys do not have.
    EXPECT_EQ(std::string(git_repository_workdir(locked.repo())), repos[3]->path() + "/");
}

TEST(GitFrame, TimeLimitAnswersTimeoutAndTheBodyKeepsTheLock) {
    Repo repo;
    repo.commit_all("one");
    fs::HiveRoots roots;
    ASSERT_TRUE(roots.register_root("hive", repo.path()).has_value());
    git::RepoCache cache;
    runtime::AsyncRuntime runtime(2, 4);

    auto handle = git::open_for_command(roots, cache, repo.path());
    ASSERT_TRUE(handle.has_value());
    // Written by a worker and read by the test thread, hence atomic. The body still sets it after
    // its command has been answered, so it has to outlive that answer.
    std::atomic<bool> slow_body_done{false};
    std::promise<git::GitResult<int>> slow_answer;
    // The body sleeps 800ms against a limit of 200ms, which leaves about 600ms to look at the flag
    // before it is set. The limit ends the wait, not the body. A promise takes one value only, so
    // the late result must not reach the callback too.
    git::run_locked<int>(
        runtime, *handle, {"git_status", 200ms}, {repo.path()},
        [&](git_repository*) -> git::GitResult<int> {
            std::this_thread::sleep_for(800ms);
            slow_body_done = true;
            return 1;
        },
        [&](git::GitResult<int> r) { slow_answer.set_value(std::move(r)); });
    auto answer = slow_answer.get_future().get();
    ASSERT_FALSE(answer.has_value());
    const auto* t = answer.error().timeout_details();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->command, "git_status");
    // Only a lower bound: a busy machine may answer later than the limit.
    EXPECT_GE(t->elapsed_ms, 200u);
    EXPECT_FALSE(slow_body_done.load());  // answered before the body ended

    // The next command on the same repository waits for the lock the slow body keeps.
    std::promise<git::GitResult<bool>> next_answer;
    // The body returns the flag as it finds it: false if it ran beside the slow one, true if it
    // waited. A limit of 30s leaves ample room for the rest of the sleep.
    git::run_locked<bool>(
        runtime, *handle, {"git_stage", 30s}, {repo.path()},
        [&](git_repository*) -> git::GitResult<bool> { return slow_body_done.load(); },
        [&](git::GitResult<bool> r) { next_answer.set_value(std::move(r)); });
    auto next = next_answer.get_future().get();
    ASSERT_TRUE(next.has_value());
    EXPECT_TRUE(*next);
    // The callbacks refer to locals declared after the runtime, which are destroyed before it, so
    // it is stopped while they still exist.
    runtime.shutdown();
}

// An exception in a body has to come back as an ordinary error; otherwise the caller would wait on
// its future without an answer.
TEST(GitFrame, ABodyThatThrowsAnswersJoin) {
    Repo repo;
    fs::HiveRoots roots;
    ASSERT_TRUE(roots.register_root("hive", repo.path()).has_value());
    git::RepoCache cache;
    runtime::AsyncRuntime runtime(1, 1);
    auto handle = git::open_for_command(roots, cache, repo.path());
    ASSERT_TRUE(handle.has_value());
    std::promise<git::GitResult<int>> answer;
    git::run_locked<int>(
        runtime, *handle, {"git_log", 30s}, {repo.path()},
        [](git_repository*) -> git::GitResult<int> { throw std::runtime_error("body blew up"); },
        [&](git::GitResult<int> r) { answer.set_value(std::move(r)); });
    auto r = answer.get_future().get();
    ASSERT_FALSE(r.has_value());
    // The exception's text is kept behind the prefix "join: ".
    EXPECT_EQ(r.error(), git::GitError::other("join: body blew up"));
    runtime.shutdown();
}

}  // namespace
}  // namespace quellorn::testing
