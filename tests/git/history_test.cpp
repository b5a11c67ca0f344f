// History, blame and the repository's identity.
#include "test_support.hpp"

namespace quellorn::testing {
namespace {

// Asks for history through h and compares it with what git reports for the same repository.
class GitHistoryTest : public ::testing::Test {
protected:
    void SetUp() override { h.register_root(repo.path()); }
    // The options go in as raw JSON, so a test can pass an object or an array.
    std::string log(const std::string& opts) { return h.ok("git_log", "{\"root\":" + q(repo.path()) + ",\"opts\":" + opts + "}"); }
    std::vector<std::string> log_ids(const std::string& opts) {
        std::vector<std::string> ids;
        // Kept in a named variable because the loop walks an array inside it; a temporary could be
        // gone before the first step.
        const json::Value answer = parse(log(opts));
        for (const auto& c : answer.as_array()) ids.push_back(c.find("oid")->as_string());
        return ids;
    }
    // Parents never before their children, otherwise newest first: git's date order.
    std::vector<std::string> rev_list(const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"rev-list", "--date-order"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<std::string> ids;
        std::string out = repo.run(args);
        // Each id is followed by a newline, the last one too. With 40-digit ids the start moves 0,
        // 41, 82 and so on until it reaches the end; empty output gives an empty list.
        for (std::size_t at = 0; at < out.size();) {
            auto nl = out.find('\n', at);
            ids.push_back(out.substr(at, nl - at));
            at = nl + 1;
        }
        return ids;
    }
    // The line number is passed as text and goes in unquoted, as a JSON number.
    std::string blame(const std::string& file, const std::string& line) {
        return "{\"root\":" + q(repo.path()) + ",\"file\":" + q(file) + ",\"line\":" + line + "}";
    }
    GitHarness h;
    Repo repo;
};

// Builds a root, one commit on each of two branches and a merge. The branches touch different
// files, so the merge has no conflict.
TEST_F(GitHistoryTest, CommitRecordsAndOrder) {
    repo.write("a.txt", "1\n");
    const auto root = repo.commit_all("root commit\n\nwith a body");
    repo.run({"checkout", "-q", "-b", "side"});
    repo.write("side.txt", "s\n");
    repo.commit_all("side work");
    repo.run({"checkout", "-q", "main"});
    repo.write("a.txt", "2\n");
    repo.commit_all("main work");
    repo.run({"merge", "-q", "--no-ff", "-m", "merge side", "side"});
    const auto merge = repo.head();

    // The expected order comes from git, not from a fixed list, because git stores times in whole
    // seconds and the two branch commits may share one.
    EXPECT_EQ(log_ids("{}"), rev_list({"HEAD"}));
    auto commits = parse(log("{\"limit\":1}"));
    ASSERT_EQ(commits.as_array().size(), 1u);
    const auto& top = commits.as_array()[0];
    EXPECT_EQ(top.find("oid")->as_string(), merge);
    EXPECT_EQ(top.find("short_oid")->as_string(), merge.substr(0, 7));
    EXPECT_EQ(top.find("summary")->as_string(), "merge side");
    EXPECT_EQ(top.find("parents")->as_array().size(), 2u);
    // The time is taken from the answer itself, so this checks the shape of the record and that
    // the time is an unsigned number, not its value.
    EXPECT_EQ(json::to_string(*top.find("author")),
              R"({"email":"ada@example.test","name":"Ada Fixture","time":)" +
                  std::to_string(top.find("author")->find("time")->as_uint()) + "}");
    // member order as the page's schema reads it
    EXPECT_EQ(log("{\"limit\":1}").substr(0, 8), R"([{"oid":)");

    // A limit above the number of commits returns them all. The root has to be last, since no
    // parent comes before its child.
    auto all = parse(log("{\"limit\":1000}"));
    const auto& first = all.as_array().back();
    EXPECT_EQ(first.find("oid")->as_string(), root);
    // The summary leaves out the body after the blank line.
    EXPECT_EQ(first.find("summary")->as_string(), "root commit");
    EXPECT_TRUE(first.find("parents")->as_array().empty());
    // Zero means no commits, not "no limit".
    EXPECT_EQ(log("{\"limit\":0}"), "[]");
    EXPECT_EQ(log_ids("{\"branch\":\"side\"}"), rev_list({"side"}));
}

TEST_F(GitHistoryTest, DefaultLimitIsFifty) {
    // No file is written between these commits; only their number matters, five more than the
    // default limit.
    for (int i = 0; i < 55; ++i) repo.commit_all("c" + std::to_string(i));
    EXPECT_EQ(parse(log("{}")).as_array().size(), 50u);
    // Options may also come as an array with one place per field, and null in a place means its
    // default.
    EXPECT_EQ(parse(log("[null,null,null]")).as_array().size(), 50u);
}

// The four commits add both files, change only b.txt, rename dir/a.txt and then edit the renamed
// file.
TEST_F(GitHistoryTest, FileFilterMatchesThatPathOnly) {
    repo.write("dir/a.txt", "1\n");
    repo.write("b.txt", "1\n");
    const auto c1 = repo.commit_all("add a and b");
    repo.write("b.txt", "2\n");
    repo.commit_all("touch b");
    repo.run({"mv", "dir/a.txt", "dir/renamed.txt"});
    const auto c3 = repo.commit_all("rename a");
    repo.write("dir/renamed.txt", "2\n");
    const auto c4 = repo.commit_all("edit renamed");

    // Renames are not followed. The old path matches where it was added and where it went away
    // (c1, c3); the new one matches where it appeared and where it was edited (c3, c4).
    EXPECT_EQ(log_ids("{\"file\":\"dir/a.txt\"}"), (std::vector<std::string>{c3, c1}));
    EXPECT_EQ(log_ids("{\"file\":\"dir/renamed.txt\"}"), (std::vector<std::string>{c4, c3}));
    // A folder name matches nothing, even though files below it changed.
    EXPECT_EQ(log_ids("{\"file\":\"dir\"}"), std::vector<std::string>{});
    // Two commits match this path, and the limit keeps the newer.
    EXPECT_EQ(log_ids("{\"file\":\"dir/renamed.txt\",\"limit\":1}"), std::vector<std::string>{c4});
}

TEST_F(GitHistoryTest, LogFailures) {
    const std::string root = "{\"root\":" + q(repo.path());
    // no commits: HEAD cannot be pushed, whatever the limit
    auto unborn = parse(h.fails("git_log", root + ",\"opts\":{\"limit\":0}}"));
    EXPECT_EQ(unborn.find("code")->as_string(), "other");
    repo.commit_all("one");
    repo.run({"branch", "only-here"});
    // The name is looked up as a local branch, under refs/heads/.
    EXPECT_EQ(h.fails("git_log", root + ",\"opts\":{\"branch\":\"nope\"}}"),
              R"({"code":"other","message":"reference 'refs/heads/nope' not found"})");
    // The branch only-here exists. A name cut at the NUL would find it and succeed, so the
    // character has to be refused before the lookup.
    EXPECT_EQ(h.fails("git_log", root + ",\"opts\":{\"branch\":\"only-here\\u0000x\"}}"),
              R"({"code":"invalid_argument","message":"branch contains a NUL character"})");
}

TEST_F(GitHistoryTest, BlameOfOneLine) {
    repo.write("f.txt", "one\ntwo\n");
    const auto first = repo.commit_all("first version");
    repo.write("f.txt", "one\nTWO\nthree\n");
    const auto second = repo.commit_all("second version");
    repo.write("f.txt", "one\nTWO\nthree\nfour (not committed)\n");
    repo.write("untracked.txt", "x\n");

    auto line1 = parse(h.ok("git_blame", blame("f.txt", "1")));
    EXPECT_EQ(line1.find("oid")->as_string(), first);
    EXPECT_EQ(line1.find("short_oid")->as_string(), first.substr(0, 7));
    EXPECT_EQ(line1.find("summary")->as_string(), "first version");
    EXPECT_EQ(line1.find("author")->find("name")->as_string(), "Ada Fixture");
    // An absolute path inside the repository works like a relative one.
    EXPECT_EQ(parse(h.ok("git_blame", blame(repo / "f.txt", "3"))).find("oid")->as_string(), second);
    EXPECT_EQ(h.ok("git_blame", blame("f.txt", "2")).substr(0, 8), R"({"oid":")");

    EXPECT_EQ(h.fails("git_blame", blame("f.txt", "4")), R"({"code":"other","message":"line out of range"})");
    // Zero gets its own code and message, apart from a line past the end.
    EXPECT_EQ(h.fails("git_blame", blame("f.txt", "0")), R"({"code":"invalid_argument","message":"line is 1-based"})");
    EXPECT_EQ(parse(h.fails("git_blame", blame("untracked.txt", "1"))).find("code")->as_string(), "other");
    EXPECT_EQ(h.fails("git_blame", blame("/etc/passwd", "1")), R"({"code":"path_escape"})");
}

TEST_F(GitHistoryTest, BlameOfAFileOutsideTheWorkFolder) {
    // The hive holds the repository in a sub-folder and a file beside it.
    GitHarness h2;
    TempDir hive;
    git(hive.path(), {"init", "-q", "-b", "main", "repo"});
    write_file(hive / "beside.txt", "x\n");
    // The whole hive is registered, so beside.txt passes the hive check. It is refused because it
    // lies outside the work folder of the repository named as root.
    h2.register_root(hive.path());
    EXPECT_EQ(h2.fails("git_blame", "{\"root\":" + q(hive / "repo") + ",\"file\":" + q(hive / "beside.txt") + ",\"line\":1}"),
              R"({"code":"path_escape"})");
}

TEST_F(GitHistoryTest, SignatureIsStoredInTheRepository) {
    const std::string root = "{\"root\":" + q(repo.path());
    // Both values are unusable here and the name is the one reported, so it is checked first.
    // Blanks alone count as empty.
    EXPECT_EQ(h.fails("git_set_signature", root + R"(,"name":"  ","email":""})"),
              R"({"code":"invalid_argument","message":"name is empty"})");
    EXPECT_EQ(h.fails("git_set_signature", root + R"(,"name":"Grace","email":"grace.example"})"),
              R"({"code":"invalid_argument","message":"email is invalid"})");
    EXPECT_EQ(Repo::trim_line(repo.run({"config", "user.name"})), "Ada Fixture");  // nothing written
    // The escapes stand in a raw string, so the JSON parser decodes them. Trimming removes the tab
    // and also the no-break space U+00A0, not just plain spaces.
    EXPECT_EQ(h.ok("git_set_signature", root + R"(,"name":" Grace Hopper\t","email":"\u00a0grace@navy.test "})"), "null");
    // --local reads the repository's own config only, so a value written to the user's global
    // config would not pass.
    EXPECT_EQ(Repo::trim_line(repo.run({"config", "--local", "user.name"})), "Grace Hopper");
    EXPECT_EQ(Repo::trim_line(repo.run({"config", "--local", "user.email"})), "grace@navy.test");
    // The email check asks for little more than an "@": "grace.example" fails for lack of one,
    // while "@" alone is accepted.
    EXPECT_EQ(h.ok("git_set_signature", root + R"(,"name":"G","email":"@"})"), "null");
    EXPECT_EQ(Repo::trim_line(repo.run({"config", "--local", "user.email"})), "@");
}

}  // namespace
}  // namespace quellorn::testing
