// Discarding changes (literal paths only, inside the hive only), committing
// with and without sign-off, and the soft reset.
#include "test_support.hpp"

namespace quellorn::testing {
namespace {

// Each test gets its own fixture object, so its own harness and repository. Commands go through h,
// while repo runs git itself, so a command's effect is read back by a route that does not pass
// through the code under test.
class GitDiscardTest : public ::testing::Test {
protected:
    // Without a registered root the commands would answer path_escape before reaching the
    // behaviour tested here.
    void SetUp() override { h.register_root(repo.path()); }
    // This member hides the free helper of the same name, so the call has to be qualified. Inside
    // quellorn, testing:: means quellorn::testing, which is also why the GoogleTest base class is
    // written with a leading ::.
    std::string paths_args(const std::vector<std::string>& paths) { return testing::paths_args(repo.path(), paths); }
    // Two status columns start each line: the first compares the index with HEAD, the second the
    // work folder with the index. The "all" option lists untracked files one by one instead of
    // only naming their folder.
    std::string porcelain() { return repo.run({"status", "--porcelain", "--untracked-files=all"}); }
    // Names in the home trash (the tests' XDG_DATA_HOME).
    std::vector<std::string> trashed() {
        std::vector<std::string> names;
        // XDG_DATA_HOME must be set before this runs, because a std::string cannot be built from a
        // null pointer.
        const std::string dir = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash/files";
        std::error_code ec;
        // With the error code passed in, a trash folder that does not exist yet gives an empty
        // list instead of an exception.
        for (const auto& e : stdfs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
        // Directory iteration has no fixed order.
        std::sort(names.begin(), names.end());
        return names;
    }
    GitHarness h;
    Repo repo;
};

// One call mixes six kinds of path: changed, deleted, untracked, nonexistent, newly staged and
// ignored. other.txt is changed too but not named, so it shows that the discard stays with its
// list.
TEST_F(GitDiscardTest, TrackedFilesComeBackUntrackedOnesGoToTheTrash) {
    repo.write("modified.txt", "original\n");
    repo.write("deleted.txt", "keep me\n");
    repo.write("other.txt", "untouched\n");
    repo.write(".gitignore", "*.log\n");
    repo.commit_all("base");
    repo.write("modified.txt", "changed\n");
    // Removed from the work folder only; the index and HEAD still hold the content that has to
    // come back.
    stdfs::remove(repo / "deleted.txt");
    repo.write("other.txt", "also changed\n");
    // The trash folder comes from the environment and is not emptied here, so the process id gives
    // a name that another run is unlikely to have left there.
    const std::string untracked = "untracked-" + std::to_string(::getpid()) + ".txt";
    repo.write(untracked, "scratch\n");
    repo.write("staged-new.txt", "staged\n");
    repo.run({"add", "staged-new.txt"});
    repo.write("debug.log", "ignored\n");

    // Relative and absolute paths may stand in the same list. The path that exists nowhere does
    // not make the call fail, and a command with nothing to return answers JSON null.
    EXPECT_EQ(h.ok("git_checkout_path", paths_args({"modified.txt", repo / "deleted.txt", untracked, "vanished.txt",
                                                      "staged-new.txt", "debug.log"})),
              "null");
    EXPECT_EQ(repo.read("modified.txt"), "original\n");
    EXPECT_EQ(repo.read("deleted.txt"), "keep me\n");
    EXPECT_EQ(repo.read("other.txt"), "also changed\n");
    EXPECT_FALSE(exists_no_follow(repo / untracked));
    // An ignored file stays where it is even when it is named.
    EXPECT_EQ(repo.read("debug.log"), "ignored\n");
    auto in_trash = trashed();
    EXPECT_EQ(std::count(in_trash.begin(), in_trash.end(), untracked), 1);
    // back to HEAD, which has no such file: out of the index, and the only
    // copy of its content kept in the trash rather than deleted
    EXPECT_FALSE(exists_no_follow(repo / "staged-new.txt"));
    EXPECT_EQ(std::count(in_trash.begin(), in_trash.end(), "staged-new.txt"), 1);
    // Blank first column, M in the second: nothing is left staged, and the one remaining change is
    // the file that was not named.
    EXPECT_EQ(porcelain(), " M other.txt\n");
}

// A file really called "*.txt" sits beside a.txt and b.txt. Read as a pattern its name would match
// all three, so only a literal reading leaves the other two changed.
TEST_F(GitDiscardTest, OnlyTheNamedFilesLiterally) {
    repo.write("*.txt", "star\n");
    repo.write("a.txt", "a\n");
    repo.write("b.txt", "b\n");
    repo.commit_all("base");
    repo.write("*.txt", "star changed\n");
    repo.write("a.txt", "a changed\n");
    repo.write("b.txt", "b changed\n");
    // Taken after the edits, so that the refused calls can be shown to have altered nothing.
    const std::string before = porcelain();

    // Where a list has two entries, the good a.txt comes first: a refusal has to cover the whole
    // list, not just stop at the bad entry. The root itself, with or without a trailing slash,
    // comes down to an empty path, so the whole hive cannot be discarded by naming it.
    struct Case {
        std::vector<std::string> paths;
        const char* error;
    } refused[] = {
        {{}, R"({"code":"invalid_argument","message":"no paths to discard"})"},
        {{""}, R"({"code":"invalid_argument","message":"empty path"})"},
        {{"a.txt", repo.path()}, R"({"code":"invalid_argument","message":"empty path"})"},
        {{"a.txt", repo.path() + "/"}, R"({"code":"invalid_argument","message":"empty path"})"},
        {{"a.txt", "../elsewhere.txt"}, R"({"code":"path_escape"})"},
        {{"a.txt", "/tmp/elsewhere.txt"}, R"({"code":"path_escape"})"},
    };
    for (const auto& c : refused) EXPECT_EQ(h.fails("git_checkout_path", paths_args(c.paths)), c.error);
    EXPECT_EQ(porcelain(), before);

    EXPECT_EQ(h.ok("git_checkout_path", paths_args({"*.txt"})), "null");
    EXPECT_EQ(repo.read("*.txt"), "star\n");
    EXPECT_EQ(repo.read("a.txt"), "a changed\n");
    EXPECT_EQ(repo.read("b.txt"), "b changed\n");
}

TEST_F(GitDiscardTest, NothingOutsideTheHiveFolder) {
    // The hive is a sub-folder of a larger repository.
    GitHarness inner;
    repo.write("hive/in.txt", "in\n");
    repo.write("outside.txt", "out\n");
    repo.commit_all("base");
    repo.write("hive/in.txt", "in changed\n");
    repo.write("outside.txt", "out changed\n");
    repo.write("outside-new.txt", "new\n");
    // SetUp gave the whole repository to h, which would allow outside.txt. This second harness
    // knows only the sub-folder.
    inner.register_root(repo / "hive");
    // Left open on purpose: each call adds its own array and the closing brace.
    const std::string root = "{\"root\":" + q(repo / "hive") + ",\"paths\":";
    // Paths count from the repository's work folder, not from the root passed in, hence
    // "hive/in.txt" although the root already ends in hive. It comes first in the list and must
    // still be unchanged after the refusal.
    EXPECT_EQ(inner.fails("git_checkout_path", root + "[\"hive/in.txt\",\"outside.txt\"]}"), R"({"code":"path_escape"})");
    EXPECT_EQ(inner.fails("git_checkout_path", root + "[\"outside-new.txt\"]}"), R"({"code":"path_escape"})");
    EXPECT_EQ(repo.read("hive/in.txt"), "in changed\n");
    EXPECT_EQ(repo.read("outside.txt"), "out changed\n");
    EXPECT_TRUE(exists_no_follow(repo / "outside-new.txt"));
    EXPECT_EQ(inner.ok("git_checkout_path", root + "[\"hive/in.txt\"]}"), "null");
    EXPECT_EQ(repo.read("hive/in.txt"), "in\n");
}

// Reuses the set-up and helpers of the discard fixture; deriving from it does not run the discard
// tests again.
class GitCommitTest : public GitDiscardTest {
protected:
    // The answer is JSON text, a quoted commit id, so callers parse it before using it as a
    // revision.
    std::string commit(const std::string& message, bool signoff) {
        return h.ok("git_commit", "{\"root\":" + q(repo.path()) + ",\"message\":" + q(message) +
                                      ",\"signoff\":" + (signoff ? "true" : "false") + "}");
    }
    // cat-file gives the stored object unaltered, headers included, so whitespace in the message
    // can be compared exactly.
    std::string raw_message(const std::string& rev) { return repo.run({"cat-file", "commit", rev}); }
    std::string body_of(const std::string& rev) {
        std::string raw = raw_message(rev);
        // The first blank line ends the headers, so later blank lines stay in the body:
        // "...\n\nsubject\n\nmore" gives "subject\n\nmore".
        return raw.substr(raw.find("\n\n") + 2);
    }
};

TEST_F(GitCommitTest, FirstCommitCreatesTheBranch) {
    repo.write("a.txt", "a\n");
    repo.run({"add", "a.txt"});
    // HEAD names main before that branch exists; the first commit has to create the ref as well as
    // the object. The id is the 40 hex digits of a SHA-1.
    const auto id = parse(commit("first", false)).as_string();
    EXPECT_EQ(id.size(), 40u);
    EXPECT_EQ(repo.head(), id);
    EXPECT_EQ(Repo::trim_line(repo.run({"rev-parse", "refs/heads/main"})), id);
    // No newline is added to a message that has none.
    EXPECT_EQ(body_of(id), "first");
    // A root commit has no parent header.
    EXPECT_EQ(raw_message(id).find("parent "), std::string::npos);
    EXPECT_NE(raw_message(id).find("author Ada Fixture <ada@example.test>"), std::string::npos);
    EXPECT_EQ(porcelain(), "");
}

TEST_F(GitCommitTest, SignOffAndMessagesAsGiven) {
    repo.commit_all("base");
    const auto one = parse(commit("subject line", true)).as_string();
    // Sign-off appends a blank line, the trailer and a final newline to the message.
    EXPECT_EQ(body_of(one), "subject line\n\nSigned-off-by: Ada Fixture <ada@example.test>\n");
    const auto two = parse(commit("ends with newline\n", true)).as_string();
    // The message's own newline is kept and the same separator follows it, which makes three
    // newlines in a row, so two blank lines.
    EXPECT_EQ(body_of(two), "ends with newline\n\n\nSigned-off-by: Ada Fixture <ada@example.test>\n");
    const auto three = parse(commit("  kept as typed  \n\n", false)).as_string();
    EXPECT_EQ(body_of(three), "  kept as typed  \n\n");
    // nothing staged: the commit repeats its parent's tree
    EXPECT_EQ(Repo::trim_line(repo.run({"rev-parse", three + "^{tree}"})), Repo::trim_line(repo.run({"rev-parse", two + "^{tree}"})));
    EXPECT_EQ(Repo::trim_line(repo.run({"rev-parse", three + "^"})), two);
}

TEST_F(GitCommitTest, NoIdentityUntilOneIsSet) {
    repo.run({"config", "--unset", "user.name"});
    repo.run({"config", "--unset", "user.email"});
    repo.write("a.txt", "a\n");
    repo.run({"add", "a.txt"});
    // The same arguments serve both attempts, so the identity is the only thing that differs. The
    // failed attempt leaves a.txt staged for the second.
    const std::string args = "{\"root\":" + q(repo.path()) + ",\"message\":\"m\",\"signoff\":false}";
    EXPECT_EQ(h.fails("git_commit", args), R"({"code":"no_signature"})");
    h.ok("git_set_signature", "{\"root\":" + q(repo.path()) + R"(,"name":"Lin","email":"lin@example.test"})");
    const auto id = parse(h.ok("git_commit", args)).as_string();
    EXPECT_NE(raw_message(id).find("committer Lin <lin@example.test>"), std::string::npos);
}

TEST_F(GitCommitTest, SoftResetKeepsTheChangesStaged) {
    const std::string root = "{\"root\":" + q(repo.path()) + "}";
    // HEAD points to a branch without commits here. Only the code is compared, which leaves the
    // message wording open.
    auto unborn = parse(h.fails("git_reset_soft", root));
    EXPECT_EQ(unborn.find("code")->as_string(), "other");
    repo.write("a.txt", "a\n");
    const auto base = repo.commit_all("base");
    // With a single commit there is a HEAD but nothing before it, which gets its own message.
    EXPECT_EQ(h.fails("git_reset_soft", root),
              R"({"code":"invalid_argument","message":"HEAD has no parent to reset to"})");
    repo.write("a.txt", "a2\n");
    repo.write("b.txt", "b\n");
    repo.run({"add", "-A"});
    commit("second", false);
    EXPECT_EQ(h.ok("git_reset_soft", root), "null");
    EXPECT_EQ(repo.head(), base);
    // Letters in the first column and blanks in the second: the branch moved back one commit,
    // while the index and the files kept the content of the undone one.
    EXPECT_EQ(porcelain(), "M  a.txt\nA  b.txt\n");
}

}  // namespace
}  // namespace quellorn::testing
