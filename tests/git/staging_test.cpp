// Staging and unstaging whole files, and patches applied to the index or the
// working folder.
#include "test_support.hpp"

namespace quellorn::testing {
namespace {

// Each test works on a new repository with its own dispatcher. Commands change it through h, while
// repo uses the git command line to prepare the state and check the result independently.
class GitStagingTest : public ::testing::Test {
protected:
    void SetUp() override { h.register_root(repo.path()); }
    // The testing:: prefix is needed because this member hides the free function of the same name.
    std::string paths_args(const std::vector<std::string>& paths) { return testing::paths_args(repo.path(), paths); }
    std::string stage(const std::vector<std::string>& paths) { return h.ok("git_stage", paths_args(paths)); }
    std::string unstage(const std::vector<std::string>& paths) { return h.ok("git_unstage", paths_args(paths)); }
    // The first column is the index against HEAD, the second the working folder against the index.
    // Untracked files are listed one by one instead of as a folder such as "dir/".
    std::string porcelain() { return repo.run({"status", "--porcelain", "--untracked-files=all"}); }
    GitHarness h;
    Repo repo;
};

TEST_F(GitStagingTest, StageNewChangedAndDeletedFiles) {
    repo.write("keep.txt", "k\n");
    repo.write("gone.txt", "g\n");
    repo.commit_all("base");
    repo.write("keep.txt", "k2\n");
    repo.write("dir/new.txt", "n\n");
    stdfs::remove(repo / "gone.txt");
    // Mixes relative and absolute paths. A deleted file is staged as a deletion, and a path known
    // to neither git nor the disk is passed over without an error.
    EXPECT_EQ(stage({"keep.txt", repo / "dir/new.txt", "gone.txt", "never-existed.txt"}), "null");
    EXPECT_EQ(porcelain(), "A  dir/new.txt\nD  gone.txt\nM  keep.txt\n");
    // An empty list means no files, not the whole repository.
    EXPECT_EQ(stage({}), "null");
    EXPECT_EQ(porcelain(), "A  dir/new.txt\nD  gone.txt\nM  keep.txt\n");
}

TEST_F(GitStagingTest, PathsThatLeaveTheWorkFolderChangeNothing) {
    repo.write("a.txt", "a\n");
    repo.commit_all("base");
    repo.write("a.txt", "a2\n");
    // The second path starts inside but climbs out: x/.. is the root and the next .. is above it.
    // The valid a.txt comes first, so staging path by path before checking them all would show in
    // the status below.
    for (const std::string& bad : {std::string("../outside.txt"), std::string("x/../../a.txt"), std::string("/etc/hostname")})
        EXPECT_EQ(h.fails("git_stage", paths_args({"a.txt", bad})), R"({"code":"path_escape"})") << bad;
    EXPECT_EQ(h.fails("git_unstage", paths_args({"a.txt", "../x"})), R"({"code":"path_escape"})");
    // Three spellings of the work folder itself, which must not be taken as "unstage everything".
    for (const std::string& empty : {std::string(""), repo.path(), repo.path() + "/"})
        EXPECT_EQ(h.fails("git_unstage", paths_args({empty})), R"({"code":"invalid_argument","message":"empty path"})");
    EXPECT_EQ(porcelain(), " M a.txt\n");  // the index was not written
}

TEST_F(GitStagingTest, UnstageBackToHead) {
    repo.write("a.txt", "a\n");
    // A file really named "*.txt". Read as a pattern, that name would match the other files too.
    repo.write("*.txt", "literal star\n");
    repo.write("b.txt", "b\n");
    repo.commit_all("base");
    repo.write("a.txt", "a2\n");
    repo.write("*.txt", "star2\n");
    repo.write("b.txt", "b2\n");
    repo.write("new.txt", "new\n");
    repo.run({"add", "-A"});
    EXPECT_EQ(unstage({"new.txt", "*.txt"}), "null");
    // "*.txt" named only the file of that name
    EXPECT_EQ(porcelain(), " M *.txt\nM  a.txt\nM  b.txt\n?? new.txt\n");
    EXPECT_EQ(unstage({}), "null");
    EXPECT_EQ(porcelain(), " M *.txt\nM  a.txt\nM  b.txt\n?? new.txt\n");
    EXPECT_EQ(unstage({repo / "a.txt"}), "null");
    EXPECT_EQ(porcelain(), " M *.txt\n M a.txt\nM  b.txt\n?? new.txt\n");
    // Unstaging resets the index entry only; the edit stays on disk.
    EXPECT_EQ(repo.read("a.txt"), "a2\n");
}

TEST_F(GitStagingTest, UnstageWithoutAnyCommit) {
    repo.write("a.txt", "a\n");
    repo.write("b.txt", "b\n");
    repo.run({"add", "-A"});
    // With no commit there is no HEAD version to go back to, so the entry leaves the index and the
    // file becomes untracked.
    EXPECT_EQ(unstage({"a.txt"}), "null");
    EXPECT_EQ(porcelain(), "A  b.txt\n?? a.txt\n");
}

TEST_F(GitStagingTest, BareRepositoryIsRefusedByTheFrame) {
    TempDir dir;
    git(dir.path(), {"init", "-q", "--bare", "b.git"});
    // A separate dispatcher with its own roots, since SetUp has already registered the id "hive"
    // in h.
    GitHarness h2;
    h2.register_root(dir.path());
    EXPECT_EQ(h2.fails("git_stage", "{\"root\":" + q(dir / "b.git") + ",\"paths\":[\"x\"]}"), R"({"code":"not_a_repo"})");
}

TEST_F(GitStagingTest, PatchesApplyAllOrNothing) {
    // CRLF line ends must survive, so the patch carries the \r in its context and changed lines as
    // well.
    repo.write("f.txt", "1\r\n2\r\n3\r\n4\r\n5\r\n");
    repo.commit_all("base");
    const std::string patch =
        "diff --git a/f.txt b/f.txt\n--- a/f.txt\n+++ b/f.txt\n@@ -2,3 +2,3 @@\n 2\r\n-3\r\n+three\r\n 4\r\n";
    const std::string root = "{\"root\":" + q(repo.path()) + ",\"patch\":" + q(patch);
    h.ok("git_apply_patch", root + R"(,"reverse":false,"cached":false})");
    EXPECT_EQ(repo.read("f.txt"), "1\r\n2\r\nthree\r\n4\r\n5\r\n");
    EXPECT_EQ(porcelain(), " M f.txt\n");
    // In reverse the + and - lines swap roles, so "three" becomes "3" again.
    h.ok("git_apply_patch", root + R"(,"reverse":true,"cached":false})");
    EXPECT_EQ(repo.read("f.txt"), "1\r\n2\r\n3\r\n4\r\n5\r\n");

    // With cached set, only the index takes the change; the file on disk keeps "3".
    h.ok("git_apply_patch", root + R"(,"reverse":false,"cached":true})");
    EXPECT_EQ(repo.read("f.txt"), "1\r\n2\r\n3\r\n4\r\n5\r\n");
    // ":f.txt" names the version in the index.
    EXPECT_EQ(repo.run({"show", ":f.txt"}), "1\r\n2\r\nthree\r\n4\r\n5\r\n");

    // context that no longer matches: nothing changes anywhere
    const std::string stale = "--- a/f.txt\n+++ b/f.txt\n@@ -1,2 +1,2 @@\n 1\r\n-nope\r\n+x\r\n";
    auto failed = parse(h.fails("git_apply_patch", "{\"root\":" + q(repo.path()) + ",\"patch\":" + q(stale) +
                                                       R"(,"reverse":false,"cached":false})"));
    EXPECT_EQ(failed.find("code")->as_string(), "other");
    EXPECT_EQ(repo.read("f.txt"), "1\r\n2\r\n3\r\n4\r\n5\r\n");
    // Still the state left by the cached patch: the index has "three" where HEAD has "3", and the
    // file on disk, back at "3", differs from the index.
    EXPECT_EQ(porcelain(), "MM f.txt\n");
    auto garbage = parse(h.fails("git_apply_patch", "{\"root\":" + q(repo.path()) +
                                                        R"(,"patch":"not a patch","reverse":false,"cached":true})"));
    EXPECT_EQ(garbage.find("code")->as_string(), "other");
}

}  // namespace
}  // namespace quellorn::testing
