// Diffs between HEAD, the index, the working folder and commits, and hunk
// patches built from them applied back, also to files without a final newline.
#include "test_support.hpp"

namespace quellorn::testing {
namespace {

class GitDiffTest : public ::testing::Test {
protected:
    void SetUp() override { h.register_root(repo.path()); }
    std::string diff(const std::string& opts) { return h.ok("git_diff", args(opts)); }
    std::string args(const std::string& opts) { return "{\"root\":" + q(repo.path()) + ",\"opts\":" + opts + "}"; }
    std::vector<std::string> files(const std::string& opts) {
        std::vector<std::string> out;
        const json::Value answer = parse(diff(opts));
        for (const auto& f : answer.find("files")->as_array()) {
            const auto* p = f.find("new_path");
            out.push_back(f.find("status")->as_string() + " " + (p->is_null() ? "-" : p->as_string()));
        }
        return out;
    }
    GitHarness h;
    Repo repo;
};

TEST_F(GitDiffTest, SidesAndTheirPairs) {
    repo.write("tracked.txt", "one\ntwo\n");
    repo.write("staged.txt", "s\n");
    repo.write("old.txt", "renamed later, long enough to be similar to itself\n");
    repo.commit_all("base");
    repo.write("staged.txt", "s2\n");
    repo.run({"add", "staged.txt"});
    repo.write("tracked.txt", "one\nTWO\n");
    repo.run({"mv", "old.txt", "new.txt"});
    repo.write("untracked.txt", "u\n");

    using V = std::vector<std::string>;
    EXPECT_EQ(files(R"({"from":"head","to":"index"})"), (V{"added new.txt", "deleted old.txt", "modified staged.txt"}))
        << "no rename detection, path order";
    EXPECT_EQ(diff(R"({"from":"index","to":"head"})"), diff(R"({"from":"head","to":"index"})"));
    EXPECT_EQ(files(R"({"from":"index","to":"workdir"})"), V{"modified tracked.txt"});
    EXPECT_EQ(files("{}"), (V{"added new.txt", "deleted old.txt", "modified staged.txt", "modified tracked.txt"}));
    for (const char* same : {R"({"from":"head","to":"head"})", R"({"from":"index","to":"index"})",
                             R"({"from":"workdir","to":"workdir"})"})
        EXPECT_EQ(diff(same), R"({"files":[]})");
    for (const char* refused : {R"({"from":"workdir","to":"head"})", R"({"from":"workdir","to":"index"})"})
        EXPECT_EQ(h.fails("git_diff", args(refused)),
                  R"({"code":"invalid_argument","message":"from=workdir is not supported; swap from/to"})");
    EXPECT_EQ(diff(R"({"file":"untracked.txt"})"), R"({"files":[]})");
    EXPECT_EQ(files(R"({"file":"tracked.txt"})"), V{"modified tracked.txt"});
}

TEST_F(GitDiffTest, RecordsOfOneFile) {
    repo.write("f.txt", "a\nb\nc\n");
    repo.commit_all("base");
    repo.write("f.txt", "a\nB\nc\n");
    EXPECT_EQ(diff("{}"),
              R"({"files":[{"old_path":"f.txt","new_path":"f.txt","status":"modified","binary":false,"hunks":[)"
              R"({"old_start":1,"old_lines":3,"new_start":1,"new_lines":3,"header":"@@ -1,3 +1,3 @@\n","lines":[)"
              R"({"kind":"ctx","content":"a\n"},{"kind":"del","content":"b\n"},{"kind":"add","content":"B\n"},)"
              R"({"kind":"ctx","content":"c\n"}]}]}]})");
}

TEST_F(GitDiffTest, BinaryCrlfAndHunkMerging) {
    std::string lines;
    for (int i = 1; i <= 20; ++i) lines += "line " + std::to_string(i) + "\n";
    repo.write("merge1.txt", lines);
    repo.write("merge2.txt", lines);
    repo.write("crlf.txt", "a\r\nb\r\n");
    repo.write("blob.bin", std::string("\0\1\2\3", 4));
    repo.commit_all("base");
    auto change = [&](std::initializer_list<int> which) {
        std::string out;
        for (int i = 1; i <= 20; ++i)
            out += std::find(which.begin(), which.end(), i) != which.end() ? "changed\n" : "line " + std::to_string(i) + "\n";
        return out;
    };
    repo.write("merge1.txt", change({5, 12}));  // 6 unchanged lines between: the contexts meet
    repo.write("merge2.txt", change({5, 13}));
    repo.write("crlf.txt", "a\r\nB\r\n");
    repo.write("blob.bin", std::string("\0\1\2\4", 4));

    auto d = parse(diff("{}"));
    std::map<std::string, const json::Value*> by_path;
    for (const auto& f : d.find("files")->as_array()) by_path[f.find("new_path")->as_string()] = &f;
    ASSERT_EQ(by_path.size(), 4u);
    EXPECT_TRUE(by_path["blob.bin"]->find("binary")->as_bool());
    EXPECT_TRUE(by_path["blob.bin"]->find("hunks")->as_array().empty());
    const auto& crlf_lines = by_path["crlf.txt"]->find("hunks")->as_array()[0].find("lines")->as_array();
    EXPECT_EQ(crlf_lines[1].find("content")->as_string(), "b\r\n");
    EXPECT_EQ(crlf_lines[2].find("content")->as_string(), "B\r\n");
    EXPECT_EQ(by_path["merge1.txt"]->find("hunks")->as_array().size(), 1u);
    // 8 unchanged lines between the changes: 3 of context on each side leave 2 apart -> two hunks
    repo.write("merge2.txt", change({5, 14}));
    auto d2 = parse(diff(R"({"file":"merge2.txt"})"));
    EXPECT_EQ(d2.find("files")->as_array()[0].find("hunks")->as_array().size(), 2u);
    // 7 between: the contexts are 1 line apart -> one hunk
    repo.write("merge2.txt", change({5, 13}));
    auto d3 = parse(diff(R"({"file":"merge2.txt"})"));
    EXPECT_EQ(d3.find("files")->as_array()[0].find("hunks")->as_array().size(), 1u);
}

TEST_F(GitDiffTest, CommitsAndFreshRepositories) {
    repo.write("new.txt", "x\ny\n");
    repo.run({"add", "new.txt"});
    // no commit yet: everything staged is added against the empty tree
    EXPECT_EQ(files(R"({"from":"head","to":"index"})"), std::vector<std::string>{"added new.txt"});
    const auto a = repo.commit_all("a");
    repo.write("new.txt", "x\nz\n");
    const auto b = repo.commit_all("b");
    repo.write("new.txt", "workdir\n");

    EXPECT_EQ(files("{\"commit_a\":" + q(a) + ",\"commit_b\":" + q(b) + R"(,"from":"workdir","to":"head"})"),
              std::vector<std::string>{"modified new.txt"});
    struct Case {
        std::string opts, error;
    } cases[] = {
        {"{\"commit_b\":" + q(b) + "}", "commit_a required"},
        {"{\"commit_a\":" + q(a) + "}", "commit_b required"},
        {"{\"commit_a\":\"xyz\",\"commit_b\":\"nothex\"}", "bad commit_a"},
        {"{\"commit_a\":" + q(a) + ",\"commit_b\":\"g00d\"}", "bad commit_b"},
        {"{\"commit_a\":\"\",\"commit_b\":" + q(b) + "}", "bad commit_a"},
        {"{\"file\":\"a\\u0000b\"}", "file contains a NUL character"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(h.fails("git_diff", args(c.opts)), R"({"code":"invalid_argument","message":")" + c.error + "\"}")
            << c.opts;
    // well-formed but naming no object: libgit2's error, mapped
    auto missing = parse(h.fails("git_diff", args("{\"commit_a\":\"abcdef\",\"commit_b\":" + q(b) + "}")));
    EXPECT_EQ(missing.find("code")->as_string(), "other");
}

// A one-hunk patch from the diff records, as the diff viewer builds it: the
// end-of-file marker lines are recognised and written after the line they
// belong to, which then keeps its missing newline.
std::string hunk_patch(const json::Value& file, std::size_t hunk_index) {
    const auto& hunk = file.find("hunks")->as_array()[hunk_index];
    auto range = [](std::uint64_t start, std::uint64_t count) {
        return count == 1 ? std::to_string(start) : std::to_string(start) + "," + std::to_string(count);
    };
    const std::string& old_path = file.find("old_path")->as_string();
    const std::string& new_path = file.find("new_path")->as_string();
    std::string out = "diff --git a/" + old_path + " b/" + new_path + "\n--- a/" + old_path + "\n+++ b/" + new_path + "\n";
    out += "@@ -" + range(hunk.find("old_start")->as_uint(), hunk.find("old_lines")->as_uint()) + " +" +
           range(hunk.find("new_start")->as_uint(), hunk.find("new_lines")->as_uint()) + " @@\n";
    for (const auto& line : hunk.find("lines")->as_array()) {
        const std::string& kind = line.find("kind")->as_string();
        const std::string& content = line.find("content")->as_string();
        if (kind == "ctx" && content.starts_with("\n\\ ")) {
            out += content.substr(1);
            continue;
        }
        out += (kind == "add" ? "+" : kind == "del" ? "-" : " ") + content;
        if (!content.ends_with('\n')) out += '\n';
    }
    return out;
}

TEST_F(GitDiffTest, HunkPatchesOfFilesWithoutFinalNewline) {
    struct Case {
        const char* name;
        std::string before, after;
    } cases[] = {
        {"both-without", "a\nb\nc", "a\nb\nC"},
        {"newline-removed", "a\nb\nc\n", "a\nb\nc"},
        {"newline-added", "a\nb\nc", "a\nb\nc\n"},
        {"crlf-without", "a\r\nb\r\nc", "a\r\nB\r\nc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(c.name) + ".txt";
        repo.write(file, c.before);
        repo.commit_all(c.name);
        repo.write(file, c.after);
        auto d = parse(diff("{\"file\":" + q(file) + "}"));
        const auto& record = d.find("files")->as_array()[0];
        const auto& lines = record.find("hunks")->as_array()[0].find("lines")->as_array();
        bool marker = false;
        for (const auto& l : lines)
            marker |= l.find("kind")->as_string() == "ctx" &&
                      l.find("content")->as_string() == "\n\\ No newline at end of file\n";
        EXPECT_TRUE(marker) << "the end-of-file marker stays a ctx line";
        const std::string patch = hunk_patch(record, 0);
        const std::string root = "{\"root\":" + q(repo.path()) + ",\"patch\":" + q(patch);

        // stage the hunk: the index takes the new text, the file stays
        h.ok("git_apply_patch", root + R"(,"reverse":false,"cached":true})");
        EXPECT_EQ(repo.run({"show", ":" + file}), c.after);
        EXPECT_EQ(repo.read(file), c.after);
        // unstage it again
        h.ok("git_apply_patch", root + R"(,"reverse":true,"cached":true})");
        EXPECT_EQ(repo.run({"show", ":" + file}), c.before);
        // discard it from the working folder
        h.ok("git_apply_patch", root + R"(,"reverse":true,"cached":false})");
        EXPECT_EQ(repo.read(file), c.before);
        // and bring it back
        h.ok("git_apply_patch", root + R"(,"reverse":false,"cached":false})");
        EXPECT_EQ(repo.read(file), c.after);
    }
}

}  // namespace
}  // namespace quellorn::testing
