// apply_worker_diff: the worker's folder through the sandbox, the path checks,
// staging, and the commit on request.
#include "test_support.hpp"

namespace quellorn::testing {
namespace {

class WorkerDiffTest : public ::testing::Test {
protected:
    void SetUp() override {
        repo.write("worker/a.txt", "a\n");
        repo.write("worker/b.txt", "b\n");
        repo.write("top.txt", "top\n");
        repo.write("a.txt", "top-level a\n");
        repo.commit_all("base");
        h.register_root(repo.path());
    }
    std::string input(const std::string& working_dir, const std::vector<std::string>& paths,
                      const std::string& rest = "") {
        std::string list;
        for (const auto& p : paths) list += (list.empty() ? "" : ",") + q(p);
        return "{\"input\":{\"working_dir\":" + q(working_dir) + ",\"paths\":[" + list + "]" + rest + "}}";
    }
    std::string porcelain() { return repo.run({"status", "--porcelain", "--untracked-files=all"}); }
    GitHarness h;
    Repo repo;
};

TEST_F(WorkerDiffTest, StagesPathsOfTheWorkersFolder) {
    repo.write("worker/a.txt", "a by worker\n");
    repo.write("worker/new.txt", "new\n");
    repo.write("a.txt", "top-level a edited by someone else\n");
    repo.write("top.txt", "unrelated\n");
    EXPECT_EQ(h.ok("apply_worker_diff", input(repo / "worker", {" a.txt ", "", repo / "worker/new.txt", "   "})),
              R"({"staged":2,"commit":null})");
    // relative to the worker's folder, not to the top of the work tree
    EXPECT_EQ(porcelain(), " M a.txt\n M top.txt\nM  worker/a.txt\nA  worker/new.txt\n");
}

TEST_F(WorkerDiffTest, CommitsWhenAsked) {
    repo.write("worker/b.txt", "b by worker\n");
    auto result = parse(h.ok("apply_worker_diff", input("worker", {"b.txt"}, R"(,"commit":true,"commit_message":"  worker change  ")")));
    EXPECT_EQ(result.find("staged")->as_uint(), 1u);
    const std::string id = result.find("commit")->as_string();
    EXPECT_EQ(repo.head(), id);
    EXPECT_EQ(repo.run({"log", "-1", "--format=%B"}), "  worker change  \n");
    EXPECT_EQ(repo.run({"show", "--name-only", "--format=", id}), "worker/b.txt\n");
}

TEST_F(WorkerDiffTest, CommitMessageIsCheckedAfterStaging) {
    repo.write("worker/a.txt", "changed\n");
    EXPECT_EQ(h.fails("apply_worker_diff", input("worker", {"a.txt"}, R"(,"commit":true,"commit_message":null)")),
              R"({"kind":"invalid","message":"commit_message required"})");
    EXPECT_EQ(porcelain(), "M  worker/a.txt\n");
    EXPECT_EQ(h.fails("apply_worker_diff", input("worker", {"a.txt"}, R"(,"commit":true,"commit_message":" \t")")),
              R"({"kind":"invalid","message":"commit_message empty"})");
}

TEST_F(WorkerDiffTest, RefusedBeforeAnythingIsStaged) {
    repo.write("worker/a.txt", "changed\n");
    TempDir elsewhere;
    struct Case {
        std::string args, error;
    } cases[] = {
        {input("worker", {}), R"({"kind":"invalid","message":"no paths to stage"})"},
        {input("worker", {" ", ""}), R"({"kind":"invalid","message":"no paths to stage"})"},
        {input("worker", {"a.txt", " sub/../b.txt "}), R"({"kind":"path_traversal","message":"sub/../b.txt"})"},
        {input("worker", {"a.txt", repo / "top.txt"}), R"({"kind":"path_traversal","message":")" + repo / "top.txt" + "\"}"},
        {input("  ", {"a.txt"}), R"({"kind":"invalid","message":"empty path"})"},
        {input(elsewhere.path(), {"a.txt"}), R"({"kind":"path_traversal","message":"path escapes hive"})"},
        {R"({"input":{"working_dir":"worker","paths":"a.txt","commit":false,"commit_message":null}})",
         R"("invalid args `input` for command `apply_worker_diff`: invalid type: string \"a.txt\", expected a sequence")"},
    };
    for (const auto& c : cases) EXPECT_EQ(h.fails("apply_worker_diff", c.args), c.error) << c.args;
    EXPECT_EQ(porcelain(), " M worker/a.txt\n");

    GitHarness no_roots;
    EXPECT_EQ(no_roots.fails("apply_worker_diff", input(repo / "worker", {"a.txt"})), R"({"kind":"no_hive_root"})");
    TempDir plain;
    no_roots.register_root(plain.path());
    EXPECT_EQ(no_roots.fails("apply_worker_diff", input(plain.path(), {"a.txt"})),
              R"({"kind":"git","message":"not a repository"})");
}

TEST_F(WorkerDiffTest, ADeletedFileIsStagedAsDeleted) {
    stdfs::remove(repo / "worker/b.txt");
    // an absolute path that no longer resolves is compared as written
    EXPECT_EQ(h.ok("apply_worker_diff", input("worker", {repo / "worker/b.txt"})), R"({"staged":1,"commit":null})");
    EXPECT_EQ(porcelain(), "D  worker/b.txt\n");
}

}  // namespace
}  // namespace quellorn::testing
