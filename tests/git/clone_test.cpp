// Cloning: the routine on a local repository, the destination rules with a
// private home, refused URLs, and what a failed clone leaves behind.
#include "commands/git_clone.hpp"
#include "git/clone_repo.hpp"
#include "test_support.hpp"

namespace quellorn::testing {
namespace {

// A bare repository with a few commits to clone from.
struct Upstream {
    Upstream() {
        Repo work;
        for (int i = 0; i < 5; ++i) {
            work.write("file" + std::to_string(i) + ".txt", std::string(1000 * (i + 1), 'x') + "\n");
            work.commit_all("c" + std::to_string(i));
        }
        git(dir.path(), {"clone", "-q", "--bare", work.path(), "up.git"});
        head = Repo::trim_line(git(dir / "up.git", {"rev-parse", "HEAD"}));
    }
    std::string url() const { return "file://" + dir / "up.git"; }
    TempDir dir;
    std::string head;
};

TEST(GitCloneRoutine, ClonesWithProgress) {
    Upstream up;
    TempDir target;
    std::vector<git::CloneProgress> events;
    auto done = git::clone_repo(git::split_credentials(up.url()), target / "copy",
                                [&](const git::CloneProgress& p) { events.push_back(p); });
    ASSERT_TRUE(done.has_value()) << done.error().text();
    EXPECT_EQ(Repo::trim_line(git(target / "copy", {"rev-parse", "HEAD"})), up.head);
    EXPECT_EQ(read_file(target / "copy/file4.txt"), std::string(5000, 'x') + "\n");
    ASSERT_FALSE(events.empty());
    for (std::size_t i = 1; i < events.size(); ++i) {
        EXPECT_GE(events[i].received_objects, events[i - 1].received_objects);
        EXPECT_GE(events[i].received_bytes, events[i - 1].received_bytes);
        EXPECT_NE(events[i], events[i - 1]);  // no repeated counters
    }
    EXPECT_EQ(events.back().received_objects, events.back().total_objects);
    EXPECT_GT(events.back().total_objects, 0u);
}

TEST(GitCloneRoutine, FailureRemovesOnlyTheDestination) {
    TempDir home;
    auto prepared = commands::prepare_clone("https://127.0.0.1:1/owner/missing.git", home / "roots/deep", home.path());
    ASSERT_TRUE(prepared.has_value());
    EXPECT_TRUE(stdfs::is_directory(home / "roots/deep/missing"));
    auto cloned = commands::run_clone(*prepared, {});
    ASSERT_FALSE(cloned.has_value());
    // libgit2 reports a refused connection in its OS class, not the network one
    EXPECT_EQ(json::to_string(cloned.error().to_json_value()),
              R"({"code":"other","message":"failed to connect to 127.0.0.1: Connection refused"})");
    EXPECT_FALSE(exists_no_follow(home / "roots/deep/missing"));
    EXPECT_TRUE(stdfs::is_directory(home / "roots/deep"));  // the root made for it stays
}

TEST(GitCloneDestination, RulesInsideTheHomeFolder) {
    TempDir home;
    stdfs::create_directories(home / ".config/gh");
    stdfs::create_directories(home / "code");
    stdfs::create_symlink(home / ".ssh", home / "innocent");
    TempDir elsewhere;
    struct Case {
        std::optional<std::string> dest_root;
        std::string expect;  // the root, or the error's JSON
    } cases[] = {
        {std::nullopt, home / "Quellorn/projects"},
        {"   ", home / "Quellorn/projects"},
        {home.path(), home.path()},
        {home / "code", home / "code"},
        {" " + home / "not/yet/there" + " ", home / "not/yet/there"},
        {home / "code/../code", R"({"code":"destination_outside_allowed_roots","message":")" + home / "code/../code" + "\"}"},
        {elsewhere.path(), R"({"code":"destination_outside_allowed_roots","message":")" + elsewhere.path() + "\"}"},
        {"/etc/x", R"({"code":"destination_outside_allowed_roots","message":"/etc/x"})"},
        {home / ".ssh", R"({"code":"destination_outside_allowed_roots","message":")" + home / ".ssh" + "\"}"},
        {home / ".config/gh/x", R"({"code":"destination_outside_allowed_roots","message":")" + home / ".config/gh/x" + "\"}"},
        {home / ".config", R"({"code":"destination_outside_allowed_roots","message":")" + home / ".config" + "\"}"},
        {home / ".quellorn", R"({"code":"destination_outside_allowed_roots","message":")" + home / ".quellorn" + "\"}"},
        {home / ".local/bin", R"({"code":"destination_outside_allowed_roots","message":")" + home / ".local/bin" + "\"}"},
        {home / "bin", R"({"code":"destination_outside_allowed_roots","message":")" + home / "bin" + "\"}"},
        {home / "innocent/keys", R"({"code":"destination_outside_allowed_roots","message":")" + home / "innocent/keys" + "\"}"},
    };
    for (const auto& c : cases) {
        auto root = commands::resolve_clone_destination(c.dest_root, home.path());
        const std::string got = root ? *root : json::to_string(root.error().to_json_value());
        EXPECT_EQ(got, c.expect) << c.dest_root.value_or("<null>");
    }
    EXPECT_TRUE(stdfs::is_directory(home / "Quellorn/projects"));  // the default root is made
    EXPECT_FALSE(exists_no_follow(home / "not"));                  // a given root is made only when cloning
    EXPECT_EQ(commands::resolve_clone_destination("x", std::nullopt).error().code(), errors::GitCloneError::Code::NoHomeDir);
}

TEST(GitCloneDestination, TheNewFolderItselfIsChecked) {
    TempDir home;
    struct Case {
        const char* url;
        const char* code;
    } cases[] = {
        {"https://host.test/o/.ssh.git", "destination_outside_allowed_roots"},
        {"https://host.test/o/.bashrc.d", "destination_outside_allowed_roots"},
        {"git@host.test:o/bin.git", "destination_outside_allowed_roots"},
        {"https://host.test/o/projects.git", nullptr},
    };
    for (const auto& c : cases) {
        auto prepared = commands::prepare_clone(c.url, home.path(), home.path());
        if (c.code) {
            ASSERT_FALSE(prepared.has_value()) << c.url;
            EXPECT_EQ(prepared.error().code_name(), c.code) << c.url;
        } else {
            ASSERT_TRUE(prepared.has_value()) << c.url;
        }
    }
    EXPECT_FALSE(exists_no_follow(home / ".ssh"));
    EXPECT_FALSE(exists_no_follow(home / "bin"));
    // Under the default root a dot-name is harmless and allowed.
    EXPECT_TRUE(commands::prepare_clone("https://host.test/o/.dotfiles.git", std::nullopt, home.path()).has_value());
}

class GitCloneCommand : public ::testing::Test {
protected:
    std::string clone(const std::string& url, const std::string& dest_root = "null") {
        return "{\"url\":" + q(url) + ",\"destRoot\":" + dest_root + "}";
    }
    GitHarness h;
};

TEST_F(GitCloneCommand, RefusedUrlsAndDestinations) {
    const std::string home = std::getenv("HOME");
    struct Case {
        std::string args, error;
    } cases[] = {
        {clone("http://host.test/o/r.git"), R"({"code":"invalid_url","message":"http://host.test/o/r.git"})"},
        {clone("/srv/git/r.git"), R"({"code":"invalid_url","message":"/srv/git/r.git"})"},
        {clone("file:///srv/git/r.git"), R"({"code":"invalid_url","message":"file:///srv/git/r.git"})"},
        {clone("https://host.test/o/.git"), R"({"code":"invalid_url","message":"https://host.test/o/.git"})"},
        {clone("http://alice:hunter22@host.test/o/r.git"), R"({"code":"invalid_url","message":"http://***@host.test/o/r.git"})"},
        // Credentials whose "/", "?" or "#" are not percent-encoded: where they end cannot be told, nothing is shown.
        {clone("https://alice:hunter/22@host.test/o/r.git"), R"({"code":"invalid_url","message":"https://***@host.test/o/r.git"})"},
        {clone("https://alice:1234/hunter22@host.test/r"), R"({"code":"invalid_url","message":"https://***@host.test/r"})"},
        {clone("https://alice:hu@n/t?e#r@host.test/o/r.git"), R"({"code":"invalid_url","message":"https://***@host.test/o/r.git"})"},
        {clone("ssh://git:pass/word@host.test/r.git"), R"({"code":"invalid_url","message":"ssh://***@host.test/r.git"})"},
        {clone("http://host.test/" + std::string(300, 'a')),
         R"({"code":"invalid_url","message":"http://host.test/)" + std::string(143, 'a') + "\"}"},
        {clone("https://host.test/o/r.git", q("/etc")), R"({"code":"destination_outside_allowed_roots","message":"/etc"})"},
        {clone("https://host.test/o/r.git", q(home + "/.gnupg")),
         R"({"code":"destination_outside_allowed_roots","message":")" + home + "/.gnupg\"}"},
    };
    for (const auto& c : cases) EXPECT_EQ(h.fails("git_clone", c.args), c.error) << c.args;
    EXPECT_EQ(h.fails("git_clone", R"({"destRoot":null})"),
              R"("invalid args `url` for command `git_clone`: command git_clone missing required key url")");
}

TEST_F(GitCloneCommand, DefaultRootAndAnExistingDestination) {
    const std::string home = std::getenv("HOME");
    EXPECT_EQ(h.ok("default_clone_root", "{}"), q(home + "/Quellorn/projects"));
    stdfs::create_directories(home + "/Quellorn/projects/taken");
    write_file(home + "/Quellorn/projects/taken/keep.txt", "mine\n");
    EXPECT_EQ(h.fails("git_clone", clone("https://host.test/o/taken.git")),
              R"({"code":"destination_exists","message":")" + home + "/Quellorn/projects/taken\"}");
    EXPECT_EQ(read_file(home + "/Quellorn/projects/taken/keep.txt"), "mine\n");
}

}  // namespace
}  // namespace quellorn::testing
