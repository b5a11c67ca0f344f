// Status, the current branch and the branch list on repositories in every state.
#include "test_support.hpp"

namespace quellorn::testing {
namespace {

// Gives each test an empty repository registered as a root; the expected answers are mostly whole
// JSON texts, so the order of keys and entries is checked too.
class GitStatusTest : public ::testing::Test {
protected:
    void SetUp() override { h.register_root(repo.path()); }
    std::string root() const { return "{\"root\":" + q(repo.path()) + "}"; }
    GitHarness h;
    Repo repo;
};

TEST_F(GitStatusTest, FreshRepositoryWithoutCommits) {
    repo.write("b.txt", "b\n");
    repo.write("dir/one.txt", "1\n");
    repo.write("dir/sub/two.txt", "2\n");
    repo.write("dir/three.txt", "3\n");
    // Files in untracked folders are listed singly and sorted by full path, which puts
    // dir/sub/two.txt between dir/one.txt and dir/three.txt.
    EXPECT_EQ(h.ok("git_status", root()),
              R"({"changes":[],"staged":[],"untracked":[{"path":"b.txt","status":"untracked"},{"path":"dir/one.txt","status":"untracked"},{"path":"dir/sub/two.txt","status":"untracked"},{"path":"dir/three.txt","status":"untracked"}]})");
    // HEAD already names main, but that branch does not exist until the first commit, so the
    // answer is null and the branch list is empty.
    EXPECT_EQ(h.ok("git_branch_current", root()), "null");
    EXPECT_EQ(h.ok("git_branches", root()), R"({"local":[],"remote":[]})");
}

TEST_F(GitStatusTest, EveryKindSortedIntoItsList) {
    // The capital letter checks the sort order: by bytes, "B.txt" comes before "a.txt".
    repo.write("B.txt", "B\n");
    repo.write("a.txt", "a\n");
    // Stays unchanged after the commit, so it must be missing from the answer.
    repo.write("a/b.txt", "ab\n");
    repo.write("gone.txt", "gone\n");
    repo.write("old-name.txt", "renamed content that is long enough to be similar\n");
    repo.write("mode.sh", "echo\n");
    repo.write(".gitignore", "*.log\n");
    repo.commit_all("base");

    repo.write("B.txt", "B changed\n");                         // changes: modified
    repo.write("a.txt", "a staged\n");                          // staged: modified
    repo.run({"add", "a.txt"});
    // The index now differs from HEAD and the disk from the index, so the one path belongs in two
    // lists.
    repo.write("a.txt", "a staged then edited\n");              // ... and changes: modified
    stdfs::remove(repo / "gone.txt");                           // changes: deleted
    repo.run({"mv", "old-name.txt", "new-name.txt"});           // staged: renamed
    repo.write("added.txt", "new\n");                           // staged: added, then edited
    repo.run({"add", "added.txt"});
    repo.write("added.txt", "new and edited\n");
    stdfs::remove(repo / "mode.sh");                            // changes: typechange (file -> link)
    // The old file has to be removed first because create_symlink fails on an existing path. The
    // target is relative to the link's own folder.
    stdfs::create_symlink("B.txt", repo / "mode.sh");
    repo.write("fresh.txt", "untracked\n");                     // untracked
    // Matches the *.log rule committed in .gitignore.
    repo.write("debug.log", "ignored\n");                       // nowhere

    // added.txt appears as "added" in staged and "modified" in changes. Only the renamed entry
    // carries old_path.
    EXPECT_EQ(h.ok("git_status", root()),
              "{\"changes\":["
              R"({"path":"B.txt","status":"modified"},)"
              R"({"path":"a.txt","status":"modified"},)"
              R"({"path":"added.txt","status":"modified"},)"
              R"({"path":"gone.txt","status":"deleted"},)"
              R"({"path":"mode.sh","status":"typechange"}],)"
              "\"staged\":["
              R"({"path":"a.txt","status":"modified"},)"
              R"({"path":"added.txt","status":"added"},)"
              R"({"path":"new-name.txt","status":"renamed","old_path":"old-name.txt"}],)"
              "\"untracked\":["
              R"({"path":"fresh.txt","status":"untracked"}]})");
}

TEST_F(GitStatusTest, ConflictIsListedOnlyInChanges) {
    repo.write("c.txt", "base\n");
    repo.commit_all("base");
    repo.run({"checkout", "-q", "-b", "other"});
    repo.write("c.txt", "other side\n");
    repo.commit_all("other");
    repo.run({"checkout", "-q", "main"});
    repo.write("c.txt", "main side\n");
    repo.commit_all("main");
    // Called directly because git() expects exit status 0, and a merge that stops with a conflict
    // exits with another. git_env() is therefore passed by hand.
    run_process({"git", "merge", "-q", "other"}, repo.path(), git_env());  // stops with a conflict
    // The index holds several versions of a conflicted file, yet it must appear once and not in
    // staged.
    EXPECT_EQ(h.ok("git_status", root()),
              R"({"changes":[{"path":"c.txt","status":"conflicted"}],"staged":[],"untracked":[]})");
}

TEST_F(GitStatusTest, BranchesWithUpstreamsAndDetachedHead) {
    repo.write("f.txt", "1\n");
    repo.commit_all("one");
    Repo remote_side;
    remote_side.write("r.txt", "r\n");
    remote_side.commit_all("remote one");
    // Made before the first fetch so that origin/gone exists long enough for a local branch to
    // track it.
    remote_side.run({"branch", "gone"});
    repo.run({"remote", "add", "origin", remote_side.path()});
    repo.run({"fetch", "-q", "origin"});
    repo.run({"branch", "feature"});
    // Works only after the fetch, which creates origin/main.
    repo.run({"branch", "--set-upstream-to=origin/main", "main"});
    // Starting a branch from a remote-tracking branch also records that branch as its upstream.
    repo.run({"branch", "tracks-gone", "origin/gone"});
    remote_side.run({"branch", "-D", "gone"});
    repo.run({"fetch", "-q", "--prune", "origin"});  // origin/gone disappears

    EXPECT_EQ(h.ok("git_branch_current", root()), R"("main")");
    // tracks-gone still has its upstream configured, but the ref is pruned, so the answer is null.
    // feature has none because it was started from the local HEAD.
    EXPECT_EQ(h.ok("git_branches", root()),
              "{\"local\":["
              R"({"name":"feature","is_head":false,"upstream":null},)"
              R"({"name":"main","is_head":true,"upstream":"origin/main"},)"
              R"({"name":"tracks-gone","is_head":false,"upstream":null}],)"
              "\"remote\":["
              R"({"name":"origin/main","is_head":false,"upstream":null}]})");

    // HEAD stays on the same commit as main, so marking the current branch by comparing commits
    // would wrongly flag main and feature.
    repo.run({"checkout", "-q", "--detach", "HEAD"});
    EXPECT_EQ(h.ok("git_branch_current", root()), "null");
    auto branches = parse(h.ok("git_branches", root()));
    for (const auto& b : branches.find("local")->as_array()) EXPECT_FALSE(b.find("is_head")->as_bool());
}

}  // namespace
}  // namespace quellorn::testing
