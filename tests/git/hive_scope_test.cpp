// Source control never reaches past the hive: a hive folder inside a larger
// repository, and links committed in the repository that point elsewhere.
#include "test_support.hpp"

namespace quellorn::testing {
namespace {

// cached chooses the target: true applies the patch to the index, false to the work folder.
std::string patch_args(const std::string& root, const std::string& patch, bool cached) {
    return "{\"root\":" + q(root) + ",\"patch\":" + q(patch) + ",\"reverse\":false,\"cached\":" +
           (cached ? "true" : "false") + "}";
}

// A patch that creates a file of one line: the old side is /dev/null and its range is 0,0. Pass
// the line without a newline, which is added here.
std::string new_file_patch(const std::string& path, const std::string& line) {
    return "diff --git a/" + path + " b/" + path + "\nnew file mode 100644\n--- /dev/null\n+++ b/" + path +
           "\n@@ -0,0 +1 @@\n+" + line + "\n";
}

// Replaces the single line of a one-line file; a range without a count means one line. The from
// text has to match the current content, as "in changed" does for hive/in.txt after SetUp, or the
// patch would not apply.
std::string change_patch(const std::string& path, const std::string& from, const std::string& to) {
    return "diff --git a/" + path + " b/" + path + "\n--- a/" + path + "\n+++ b/" + path + "\n@@ -1 +1 @@\n-" + from +
           "\n+" + to + "\n";
}

// The hive is the folder "hive" of a repository whose work folder is above it.
class HiveInsideALargerRepository : public ::testing::Test {
protected:
    // Both files are committed and then changed, so each test starts with one unstaged change
    // inside the hive and one above it. Only the sub-folder is registered.
    void SetUp() override {
        repo.write("hive/in.txt", "in\n");
        repo.write("above.txt", "above\n");
        repo.commit_all("base");
        repo.write("hive/in.txt", "in changed\n");
        repo.write("above.txt", "above changed\n");
        h.register_root(repo / "hive");
    }
    std::string root() const { return repo / "hive"; }
    std::string porcelain() { return repo.run({"status", "--porcelain", "--untracked-files=all"}); }
    GitHarness h;
    Repo repo;
};

TEST_F(HiveInsideALargerRepository, StagingAndUnstagingStayInsideTheHive) {
    const std::string escape = R"({"code":"path_escape"})";
    // The third name is never created and is refused all the same: the path decides, not whether
    // the file exists.
    for (const std::string& above : {std::string("above.txt"), repo / "above.txt", std::string("new-above.txt")}) {
        // The allowed file comes first, so the unchanged status after the loop shows that a
        // refused list stages nothing at all.
        EXPECT_EQ(h.fails("git_stage", paths_args(root(), {"hive/in.txt", above})), escape) << above;
        EXPECT_EQ(h.fails("git_unstage", paths_args(root(), {above})), escape) << above;
    }
    EXPECT_EQ(porcelain(), " M above.txt\n M hive/in.txt\n");

    // What the user staged above the hive with git itself stays as it is.
    repo.run({"add", "above.txt"});
    EXPECT_EQ(h.fails("git_unstage", paths_args(root(), {"above.txt"})), escape);
    EXPECT_EQ(h.ok("git_stage", paths_args(root(), {"hive/in.txt"})), "null");
    // Both letters stand in the first column: above.txt staged by git, hive/in.txt by the command.
    EXPECT_EQ(porcelain(), "M  above.txt\nM  hive/in.txt\n");
    EXPECT_EQ(h.ok("git_unstage", paths_args(root(), {repo / "hive/in.txt"})), "null");
    // Unstaging moves only the hive file's M to the second column. Resetting the whole index would
    // have moved both.
    EXPECT_EQ(porcelain(), "M  above.txt\n M hive/in.txt\n");
}

TEST_F(HiveInsideALargerRepository, ACommitHoldsWhatTheProgramStagedInTheHive) {
    EXPECT_EQ(h.fails("git_stage", paths_args(root(), {"above.txt"})), R"({"code":"path_escape"})");
    EXPECT_EQ(h.ok("git_stage", paths_args(root(), {"hive/in.txt"})), "null");
    const std::string id = parse(h.ok("git_commit", "{\"root\":" + q(root()) +
                                                         R"(,"message":"hive change","signoff":false})"))
                               .as_string();
    // An empty format drops the commit header and leaves the names of the changed files.
    EXPECT_EQ(repo.run({"show", "--name-only", "--format=", id}), "hive/in.txt\n");
    EXPECT_EQ(porcelain(), " M above.txt\n");
}

TEST_F(HiveInsideALargerRepository, PatchesAboveTheHiveChangeNothing) {
    // All cases expect the same error, so the second field tells them apart in a failure. The
    // patch with two files has its allowed part first; in.txt must still come out unchanged.
    struct Case {
        std::string patch;
        std::string why;
    } cases[] = {
        {change_patch("above.txt", "above changed", "patched"), "a file above the hive"},
        {new_file_patch("made-above.txt", "x"), "a new file above the hive"},
        {change_patch("hive/in.txt", "in changed", "patched") + change_patch("above.txt", "above changed", "patched"),
         "one file inside, one above"},
        {change_patch("hive/../above.txt", "above changed", "patched"), "a parent step"},
        {change_patch(repo / "above.txt", "above changed", "patched"), "an absolute path"},
    };
    // Every patch is tried on the work folder and on the index, since a check made for one target
    // alone would leave the other open.
    for (const auto& c : cases)
        for (bool cached : {false, true})
            EXPECT_EQ(h.fails("git_apply_patch", patch_args(root(), c.patch, cached)), R"({"code":"path_escape"})")
                << c.why << (cached ? " (index)" : " (working folder)");
    EXPECT_EQ(repo.read("above.txt"), "above changed\n");
    EXPECT_EQ(repo.read("hive/in.txt"), "in changed\n");
    EXPECT_FALSE(stdfs::exists(repo / "made-above.txt"));
    EXPECT_EQ(porcelain(), " M above.txt\n M hive/in.txt\n");

    // The same kind of patch works on a file in the hive, so the refusals above come from the
    // paths and not from the form of the patch.
    EXPECT_EQ(h.ok("git_apply_patch", patch_args(root(), change_patch("hive/in.txt", "in changed", "patched"), false)),
              "null");
    EXPECT_EQ(repo.read("hive/in.txt"), "patched\n");
}

TEST_F(HiveInsideALargerRepository, BlameOfAFileAboveTheHiveIsRefused) {
    auto blame = [&](const std::string& file) {
        return "{\"root\":" + q(root()) + ",\"file\":" + q(file) + ",\"line\":1}";
    };
    EXPECT_EQ(h.fails("git_blame", blame(repo / "above.txt")), R"({"code":"path_escape"})");
    EXPECT_EQ(h.fails("git_blame", blame("../above.txt")), R"({"code":"path_escape"})");
    // Here the file is relative to the root passed in, so "in.txt" is enough, while staging takes
    // "hive/in.txt". The line's change is not committed, so it still belongs to the only commit.
    EXPECT_EQ(parse(h.ok("git_blame", blame("in.txt"))).find("short_oid")->as_string(), repo.head().substr(0, 7));
}

// Links committed in the repository: one to a folder outside every hive, one to
// a folder inside the hive, and one to a file outside.
class CommittedLinks : public ::testing::Test {
protected:
    // The target "sub" is relative and resolves from the link's own folder, the top of the
    // repository; the two links to the outside use absolute targets. Git stores each as a link,
    // not as the content behind it.
    void SetUp() override {
        write_file(outside / "file.txt", "outside\n");
        repo.write("sub/kept.txt", "kept\n");
        stdfs::create_directory_symlink(outside.path(), repo / "out");
        stdfs::create_directory_symlink("sub", repo / "inlink");
        stdfs::create_symlink(outside / "file.txt", repo / "filelink");
        repo.commit_all("links");
        h.register_root(repo.path());
    }
    // Lists everything in the outside folder, so a file created there under an unexpected name
    // shows up too.
    std::vector<std::string> outside_names() {
        std::vector<std::string> names;
        for (const auto& e : stdfs::directory_iterator(outside.path())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    TempDir outside;
    GitHarness h;
    Repo repo;
};

TEST_F(CommittedLinks, APatchNeverWritesThroughALink) {
    // The answer depends on where the link leads. A path through a link out of the hive is an
    // escape. One through inlink stays in the hive but is still refused, as git tracks nothing
    // beneath a link.
    struct Case {
        std::string patch;
        std::string error;
    } cases[] = {
        {new_file_patch("out/evil.txt", "evil"), R"({"code":"path_escape"})"},
        {change_patch("out/file.txt", "outside", "evil"), R"({"code":"path_escape"})"},
        {new_file_patch("inlink/new.txt", "x"),
         R"({"code":"invalid_argument","message":"beyond a symbolic link: inlink/new.txt"})"},
        // libgit2 refuses to patch a link as a file: the link stays, its target too.
        {change_patch("filelink", "outside", "evil"), R"({"code":"conflict"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(h.fails("git_apply_patch", patch_args(repo.path(), c.patch, false)), c.error);
    EXPECT_EQ(outside_names(), std::vector<std::string>{"file.txt"});
    EXPECT_EQ(read_file(outside / "file.txt"), "outside\n");
    // This is where inlink/new.txt would have landed had the link been followed.
    EXPECT_FALSE(stdfs::exists(repo / "sub/new.txt"));
    // is_symlink looks at the link itself, so a regular file written in its place would fail here.
    EXPECT_TRUE(stdfs::is_symlink(repo / "filelink"));
    EXPECT_EQ(repo.run({"status", "--porcelain", "--untracked-files=all"}), "");
}

TEST_F(CommittedLinks, StagingAndDiscardDoNotFollowALinkOutOfTheHive) {
    // Through the link this file can be reached as out/secret.txt, so the refusals below cannot be
    // explained by a missing file.
    write_file(outside / "secret.txt", "secret\n");
    EXPECT_EQ(h.fails("git_stage", paths_args(repo.path(), {"out/secret.txt"})), R"({"code":"path_escape"})");
    EXPECT_EQ(h.fails("git_checkout_path", paths_args(repo.path(), {"out/secret.txt"})), R"({"code":"path_escape"})");
    // Each line of this listing starts with the file mode, and 120000 is git's mode for a symbolic
    // link.
    EXPECT_EQ(repo.run({"ls-files", "--stage", "out"}).substr(0, 6), "120000");  // still the link alone
    EXPECT_EQ(read_file(outside / "secret.txt"), "secret\n");

    // The worker's path goes through the same check.
    EXPECT_EQ(h.fails("apply_worker_diff",
                      "{\"input\":{\"working_dir\":" + q(repo.path()) + R"(,"paths":["out/secret.txt"]}})"),
              R"({"kind":"path_traversal","message":"path escapes hive"})");
    // An empty status after the three refused commands: nothing was staged, changed or created.
    EXPECT_EQ(repo.run({"status", "--porcelain", "--untracked-files=all"}), "");
}

}  // namespace
}  // namespace quellorn::testing
