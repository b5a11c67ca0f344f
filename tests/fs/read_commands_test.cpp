// fs_read_file, fs_read_dir and fs_read_dir_recursive through the dispatcher.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <set>

#include "fs/read_ops.hpp"
#include "test_support.hpp"

namespace quellorn::fs {
namespace {

using testing::FsHarness;
using testing::js;
using testing::member_of_each;
using testing::TempDir;
using testing::write_file;

// Registers one hive root for each test and sends requests as JSON through the dispatcher, so
// argument parsing and error format are tested along with the file work.
class ReadCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A subfolder rather than the temp folder itself, which leaves room beside it for files
        // that lie outside the sandbox.
        root = tmp / "hive";
        std::filesystem::create_directories(root);
        auto answer = fs.call("fs_register_hive_root", "{\"hiveId\":\"h\",\"root\":" + js(root) + "}");
        ASSERT_TRUE(answer.ok) << answer.json;
        // The root comes back unchanged, so the tests can build expected paths from `root`
        // directly.
        ASSERT_EQ(answer.json, js(root));
    }
    testing::Answer read_file(const std::string& path) { return fs.call("fs_read_file", "{\"path\":" + js(path) + "}"); }
    // `opts_member` is raw JSON with its own leading comma. The empty default leaves the member
    // out altogether, which is a different request from sending null.
    testing::Answer read_dir(const std::string& path, const std::string& opts_member = "") {
        return fs.call("fs_read_dir", "{\"path\":" + js(path) + opts_member + "}");
    }

    // Members are destroyed in reverse order, so the harness goes before the temp folder it works
    // in.
    TempDir tmp;
    std::string root;
    FsHarness fs;
};

TEST_F(ReadCommandsTest, ReadsTextExactlyAndRefusesWhatIsNotText) {
    write_file(root + "/empty.txt", "");
    // The byte order mark and the mixed line endings must come back untouched.
    write_file(root + "/bom.txt", "\xEF\xBB\xBFline one\r\nline two");
    // A lone E9 byte opens a three-byte sequence in UTF-8, and nothing follows it here.
    write_file(root + "/latin1.txt", "caf\xE9");
    write_file(root + "/dir/inner.txt", "x");
    write_file(tmp / "outside.txt", "secret");
    // The link's own path lies inside the root, so a check of the path's text alone would let it
    // through.
    ASSERT_EQ(::symlink((tmp / "outside.txt").c_str(), (root + "/out.txt").c_str()), 0);

    struct Case {
        std::string path;
        bool ok;
        std::string json;
    };
    // A path that runs through a file, `empty.txt/below`, gets the same answer as a missing one. A
    // blank path is refused as empty rather than looked up.
    const Case cases[] = {
        {root + "/empty.txt", true, "\"\""},
        {root + "/bom.txt", true, js("\xEF\xBB\xBFline one\r\nline two")},
        {root + "/latin1.txt", false, "{\"code\":\"invalid_utf8\"}"},
        {root + "/dir", false, "{\"code\":\"io\",\"message\":\"is a directory\"}"},
        {root + "/missing.txt", false, "{\"code\":\"not_found\"}"},
        {root + "/missing/deeper.txt", false, "{\"code\":\"not_found\"}"},
        {root + "/empty.txt/below", false, "{\"code\":\"not_found\"}"},
        {root + "/out.txt", false, "{\"code\":\"path_escape\"}"},
        {"  ", false, "{\"code\":\"empty_path\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto answer = read_file(c.path);
        EXPECT_EQ(answer.ok, c.ok);
        EXPECT_EQ(answer.json, c.json);
    }
}

TEST_F(ReadCommandsTest, TheSizeLimitIsInclusiveAndCheckedBeforeReading) {
    write_file(root + "/limit.txt", std::string(kMaxReadFileBytes, 'a'));
    auto at_limit = read_file(root + "/limit.txt");
    // Cuts the message short, since a failed check could otherwise print the whole file.
    ASSERT_TRUE(at_limit.ok) << at_limit.json.substr(0, 200);
    // The letter `a` needs no escaping, so the JSON string is longer than the file by its two
    // quotes.
    EXPECT_EQ(at_limit.json.size(), kMaxReadFileBytes + 2);
    // One byte more, and not valid UTF-8 either: the size is what is reported.
    int fd = ::open((root + "/over.txt").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // Sets the length without writing the content, which then reads as zero bytes.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMaxReadFileBytes + 1)), 0);
    // FF never occurs in valid UTF-8, so checking the text first would have reported
    // `invalid_utf8` instead.
    ASSERT_EQ(::pwrite(fd, "\xFF", 1, 0), 1);
    ::close(fd);
    // `message` is the file's size as a number, not text: one more than the limit of 52428800.
    EXPECT_EQ(read_file(root + "/over.txt").json, "{\"code\":\"file_too_large\",\"message\":52428801}");
}

TEST_F(ReadCommandsTest, PipesAndDevicesAreRefusedWithoutBlocking) {
    // Opening a pipe for reading normally waits until a writer appears, and none does here.
    ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0644), 0);
    // Started in the background, so that a blocked read shows up as a timeout instead of hanging
    // the whole run.
    auto pending = fs.h.start("fs_read_file", "{\"path\":" + js(root + "/pipe") + "}");
    if (pending.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Release the read that waits for a writer, so the test can end.
        int writer = ::open((root + "/pipe").c_str(), O_WRONLY | O_NONBLOCK);
        // Opening the write end wakes the waiting reader, and closing it gives that reader end of
        // file. With `O_NONBLOCK` the open fails when nobody is reading, hence the check.
        if (writer >= 0) ::close(writer);
        FAIL() << "reading a pipe blocked";
    }
    EXPECT_EQ(pending.get().json, "{\"code\":\"io\",\"message\":\"not a regular file\"}");

    // Making a device node usually takes privileges. The pipe has been checked by now, so skipping
    // here loses only the second half.
    if (::mknod((root + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "cannot make a device node here";
    EXPECT_EQ(read_file(root + "/null").json, "{\"code\":\"io\",\"message\":\"not a regular file\"}");
}

TEST_F(ReadCommandsTest, ListsFoldersFirstThenByLowerCasedName) {
    for (const char* name : {"B.txt", "a.txt", ".env"}) write_file(root + "/" + name, "abc");
    for (const char* name : {"lib", "Zeta"}) std::filesystem::create_directories(root + "/" + name);

    // Plain byte order would put `Zeta` before `lib` and `B.txt` before `a.txt`. In the hidden
    // list `.env` leads the files because a dot sorts before letters.
    const std::vector<std::string> plain = {"lib", "Zeta", "a.txt", "B.txt"};
    const std::vector<std::string> hidden = {"lib", "Zeta", ".env", "a.txt", "B.txt"};
    struct Case {
        std::string opts_member;
        std::vector<std::string> names;
    };
    // Leaving the options out, null, an empty object and an explicit false all hide dot files. The
    // array form fills the options by position, so `[true]` means the same as `include_hidden` set
    // to true.
    const Case cases[] = {
        {"", plain},
        {",\"opts\":null", plain},
        {",\"opts\":{}", plain},
        {",\"opts\":{\"include_hidden\":false}", plain},
        {",\"opts\":{\"include_hidden\":true}", hidden},
        {",\"opts\":[true]", hidden},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opts_member);
        auto answer = read_dir(root, c.opts_member);
        ASSERT_TRUE(answer.ok) << answer.json;
        EXPECT_EQ(member_of_each(answer.json, "name"), c.names);
    }
    // The number 1 is not accepted as true.
    auto bad = read_dir(root, ",\"opts\":{\"include_hidden\":1}");
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.json.find("invalid args `opts` for command `fs_read_dir`"), std::string::npos) << bad.json;
}

TEST_F(ReadCommandsTest, EntriesCarryTheirOwnKindSizeAndTime) {
    write_file(root + "/a.txt", "abc");
    std::filesystem::create_directories(root + "/sub");
    // Points to a folder, yet must be listed as a link and sorted among the files.
    ASSERT_EQ(::symlink((root + "/sub").c_str(), (root + "/link").c_str()), 0);
    write_file(root + "/old.txt", "1969");
    // One hour before the epoch. Such a time is reported as null, not as a negative number.
    const struct timespec times[2] = {{-3600, 0}, {-3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (root + "/old.txt").c_str(), times, 0), 0);
    struct stat st {};
    ASSERT_EQ(::stat((root + "/a.txt").c_str(), &st), 0);
    struct stat sub_st {};
    ASSERT_EQ(::stat((root + "/sub").c_str(), &sub_st), 0);
    struct stat link_st {};
    // `lstat` reads the link's own time; `stat` would give that of `sub`.
    ASSERT_EQ(::lstat((root + "/link").c_str(), &link_st), 0);

    auto answer = read_dir(root);
    ASSERT_TRUE(answer.ok);
    // Compared as one text, so this also fixes the member order and the null size of folders and
    // links. The times are taken from disk because the test does not control them.
    const std::string expected = "[{\"name\":\"sub\",\"path\":" + js(root + "/sub") + ",\"kind\":\"dir\",\"size\":null,\"mtime\":" +
                                 std::to_string(sub_st.st_mtim.tv_sec) + "},{\"name\":\"a.txt\",\"path\":" + js(root + "/a.txt") +
                                 ",\"kind\":\"file\",\"size\":3,\"mtime\":" + std::to_string(st.st_mtim.tv_sec) +
                                 "},{\"name\":\"link\",\"path\":" + js(root + "/link") +
                                 ",\"kind\":\"symlink\",\"size\":null,\"mtime\":" + std::to_string(link_st.st_mtim.tv_sec) +
                                 "},{\"name\":\"old.txt\",\"path\":" + js(root + "/old.txt") +
                                 ",\"kind\":\"file\",\"size\":4,\"mtime\":null}]";
    EXPECT_EQ(answer.json, expected);
}

TEST_F(ReadCommandsTest, SortsByFullUnicodeLowerCaseAndKeepsTiesInListingOrder) {
    // The literals are split because a hex escape takes in every hex digit that follows, and `a`,
    // `b` and `e` are hex digits.
    for (const char* name : {"Zed", "\xC3\xA9" "a", "\xC3\x89" "b", "eb", "README", "readme"}) write_file(root + "/" + name, "");
    auto answer = read_dir(root);
    ASSERT_TRUE(answer.ok);
    // Equal after lower-casing: the order the system lists them in.
    std::vector<std::string> listed;
    // `README` and `readme` have the same sort key, so their expected order is read from the
    // folder instead of being written down here.
    for (const auto& e : std::filesystem::directory_iterator(root)) {
        auto n = e.path().filename().string();
        if (n == "README" || n == "readme") listed.push_back(n);
    }
    // Guards the indexing below; a file system that ignores case would hold just one of the two.
    ASSERT_EQ(listed.size(), 2u);
    // "É" lower-cases to "é", so "Éb" follows "éa"; both follow every ASCII letter.
    EXPECT_EQ(member_of_each(answer.json, "name"),
              (std::vector<std::string>{"eb", listed[0], listed[1], "Zed", "\xC3\xA9" "a", "\xC3\x89" "b"}));
}

TEST_F(ReadCommandsTest, NamesThatAreNotUtf8ListAsValidText) {
    // The E9 byte is not valid UTF-8 here, but Linux allows it in a file name.
    write_file(root + "/caf\xE9.txt", "");
    auto answer = read_dir(root);
    ASSERT_TRUE(answer.ok);
    ASSERT_TRUE(json::parse(answer.json));
    // The single bad byte becomes one replacement character, EF BF BD in UTF-8, and the rest of
    // the name is kept.
    EXPECT_EQ(member_of_each(answer.json, "name"), (std::vector<std::string>{"caf\xEF\xBF\xBD.txt"}));
}

TEST_F(ReadCommandsTest, ListingAFileOrAPlaceOutsideFails) {
    write_file(root + "/a.txt", "abc");
    std::filesystem::create_directories(tmp / "outside");
    ASSERT_EQ(::symlink((tmp / "outside").c_str(), (root + "/out").c_str()), 0);
    // The counterpart of reading a folder, which answers "is a directory".
    EXPECT_EQ(read_dir(root + "/a.txt").json, "{\"code\":\"io\",\"message\":\"not a directory\"}");
    EXPECT_EQ(read_dir(root + "/none").json, "{\"code\":\"not_found\"}");
    EXPECT_EQ(read_dir(root + "/out").json, "{\"code\":\"path_escape\"}");
    // The recursive command names its argument `root` instead of `path`, but gives the same errors
    // for the same places.
    EXPECT_EQ(fs.call("fs_read_dir_recursive", "{\"root\":" + js(root + "/a.txt") + "}").json,
              "{\"code\":\"io\",\"message\":\"not a directory\"}");
    EXPECT_EQ(fs.call("fs_read_dir_recursive", "{\"root\":" + js(root + "/out") + "}").json, "{\"code\":\"path_escape\"}");
}

// A repository-like tree with every kind of ignore file.
class RecursiveListingTest : public ReadCommandsTest {
protected:
    void SetUp() override {
        // Has to come first, because it sets `root`, on which the paths below are built.
        ReadCommandsTest::SetUp();
        // Hides a folder and a kind of file, then takes one name back: `src/debug.log` goes,
        // `src/keep.log` stays.
        write_file(root + "/.gitignore", "dist/\n*.log\n!keep.log\n");
        write_file(root + "/.ignore", "secret/\n");
        write_file(root + "/.git/HEAD", "ref: refs/heads/main\n");
        write_file(root + "/.git/info/exclude", "excluded.txt\n");
        write_file(root + "/dist/bundle.js", "");
        write_file(root + "/src/a.ts", "");
        write_file(root + "/src/debug.log", "");
        write_file(root + "/src/keep.log", "");
        write_file(root + "/secret/key", "");
        write_file(root + "/excluded.txt", "");
        // Applies below `sub` alone, which is why a second `local.tmp` is placed at the top and
        // must stay listed.
        write_file(root + "/sub/.gitignore", "local.tmp\n");
        write_file(root + "/sub/local.tmp", "");
        write_file(root + "/local.tmp", "");
        write_file(root + "/x.global", "");
        // The user's global ignore file, found through `XDG_CONFIG_HOME`, which points at this
        // `config` folder.
        write_file(tmp / "config/git/ignore", "*.global\n");
        std::filesystem::create_directories(tmp / "home");
        // Should appear as one entry with nothing below it, since the walk does not follow links.
        ASSERT_EQ(::symlink((root + "/src").c_str(), (root + "/src-link").c_str()), 0);
    }
    std::vector<std::string> listed(const std::string& args_tail) {
        auto answer = fs.call("fs_read_dir_recursive", "{\"root\":" + js(root) + args_tail + "}");
        EXPECT_TRUE(answer.ok) << answer.json;
        std::vector<std::string> relative;
        // Drops the root and the slash after it. The root itself must not be among the results:
        // `substr` would throw for a path no longer than `root`.
        for (const auto& p : member_of_each(answer.json, "path")) relative.push_back(p.substr(root.size() + 1));
        return relative;
    }

    // Keeps the git settings of whoever runs the tests from changing the results. `tmp` belongs to
    // the base class, so it exists before these are set.
    testing::ScopedEnv home{"HOME", tmp / "home"};
    testing::ScopedEnv config{"XDG_CONFIG_HOME", tmp / "config"};
};

// Checks that every folder is listed before its contents, for example `src` before `src/a.ts`,
// without fixing the order among siblings.
void expect_parents_first(const std::vector<std::string>& order) {
    for (std::size_t i = 0; i < order.size(); ++i) {
        auto slash = order[i].rfind('/');
        // No slash means the entry lies directly in the root, which is not listed itself.
        if (slash == std::string::npos) continue;
        auto parent = std::find(order.begin(), order.end(), order[i].substr(0, slash));
        ASSERT_NE(parent, order.end()) << order[i];
        EXPECT_LT(parent - order.begin(), static_cast<std::ptrdiff_t>(i)) << order[i];
    }
}

TEST_F(RecursiveListingTest, HonoursEveryIgnoreSourceUnlessAskedNotTo) {
    const std::set<std::string> always = {".gitignore", ".ignore", ".git", ".git/HEAD", ".git/info", ".git/info/exclude",
                                          "src", "src/a.ts", "src/keep.log", "sub", "sub/.gitignore", "local.tmp",
                                          "src-link"};
    // What comes back when git's rules are switched off. `secret` is in neither set, because
    // `.ignore` is not a git file and stays in force either way.
    const std::set<std::string> gitignored = {"dist", "dist/bundle.js", "src/debug.log", "excluded.txt",
                                              "sub/local.tmp", "x.global"};
    for (const std::string tail : {"", ",\"ignoreGitignore\":null", ",\"ignoreGitignore\":false"}) {
        SCOPED_TRACE(tail);
        auto order = listed(tail);
        EXPECT_EQ(std::set<std::string>(order.begin(), order.end()), always);
        // A set swallows duplicates, so the count is needed to catch an entry listed twice.
        EXPECT_EQ(order.size(), always.size());
        expect_parents_first(order);
    }
    auto order = listed(",\"ignoreGitignore\":true");
    std::set<std::string> everything = always;
    everything.insert(gitignored.begin(), gitignored.end());
    EXPECT_EQ(std::set<std::string>(order.begin(), order.end()), everything);
    expect_parents_first(order);
}

TEST_F(RecursiveListingTest, RulesOfFoldersAboveTheRootCountOutsideARepository) {
    // Without `.git` the root is no longer the top of a repository, so the rule file placed one
    // level up, outside the hive, takes effect.
    std::filesystem::remove_all(root + "/.git");
    write_file(tmp / ".gitignore", "from-parent.txt\n");
    write_file(root + "/from-parent.txt", "");
    write_file(root + "/src/from-parent.txt", "");
    auto order = listed("");
    // Neither the copy in the root nor the one in `src` may be listed.
    EXPECT_EQ(std::count_if(order.begin(), order.end(), [](const std::string& p) { return p.ends_with("from-parent.txt"); }), 0);
    // A repository's top shuts out the rules of the folders above it.
    write_file(root + "/.git/HEAD", "");
    order = listed("");
    // An empty `HEAD` is enough to bring the repository back, and both copies reappear although
    // the parent's rule file is still there.
    EXPECT_EQ(std::count_if(order.begin(), order.end(), [](const std::string& p) { return p.ends_with("from-parent.txt"); }), 2);
}

TEST_F(RecursiveListingTest, TheGlobalExcludesFileComesFromTheUsersGitConfig) {
    // The `~` stands for `HOME`, which the fixture points at the temp `home` folder.
    write_file(tmp / "home/.gitconfig", "[user]\n\tname = x\n[core]\n\texcludesFile = ~/my-excludes\n");
    write_file(tmp / "home/my-excludes", "*.ts\n");
    auto order = listed("");
    EXPECT_EQ(std::count(order.begin(), order.end(), "src/a.ts"), 0);
    // The configured file replaces the default one instead of adding to it: the `*.global` rule
    // still exists on disk but no longer counts.
    EXPECT_EQ(std::count(order.begin(), order.end(), "x.global"), 1);
}

}  // namespace
}  // namespace quellorn::fs
