// fs_snapshot_dir through the dispatcher: limits, skipped folders, links and order.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "fs/snapshot.hpp"
#include "test_support.hpp"

namespace quellorn::fs {
namespace {

using testing::FsHarness;
using testing::js;
using testing::member_of_each;
using testing::TempDir;
using testing::write_file;

// Fills a freshly registered, empty hive folder with files and compares what fs_snapshot_dir
// answers about it. Each call passes through the dispatcher as JSON: a test either checks the raw
// answer text from snapshot or lets entries parse it and looks at single members. SetUp has to
// create the folder before registering it, since registration refuses a missing one.
class SnapshotCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = tmp / "hive";
        std::filesystem::create_directories(root);
        ASSERT_TRUE(fs.call("fs_register_hive_root", "{\"hiveId\":\"h\",\"root\":" + js(root) + "}").ok);
    }
    testing::Answer snapshot(const std::string& path) { return fs.call("fs_snapshot_dir", "{\"root\":" + js(path) + "}"); }
    // The entries of a successful snapshot.
    json::Array entries(const std::string& path) {
        auto answer = snapshot(path);
        // The message is cut to 300 characters because an answer can carry megabytes of file
        // content. EXPECT is used because ASSERT cannot appear in a function that returns a value.
        EXPECT_TRUE(answer.ok) << answer.json.substr(0, 300);
        auto parsed = json::parse(answer.json);
        if (!parsed || !parsed->find("entries")) return {};
        return parsed->find("entries")->as_array();
    }

    TempDir tmp;
    std::string root;
    FsHarness fs;
};

TEST_F(SnapshotCommandTest, GivesTextOfSmallTextFilesAndTheSizeOfAll) {
    EXPECT_EQ(snapshot(root).json, "{\"entries\":[]}");
    // The limit is inclusive: 262144 bytes still come with content, and one byte more gives null
    // with truncated set.
    write_file(root + "/at-limit.txt", std::string(kSnapshotFileLimit, 'a'));
    write_file(root + "/over-limit.txt", std::string(kSnapshotFileLimit + 1, 'b'));
    // The space ends the hex escape, which would otherwise swallow the digits after it. The result
    // is 10 bytes that are not valid UTF-8, so content is null while truncated stays false; that
    // flag tells the two causes of null apart.
    write_file(root + "/latin1.bin", "caf\xE9 12345");
    write_file(root + "/empty.txt", "");
    write_file(root + "/docs/guide/intro.md", "# Intro\n");
    auto answer = snapshot(root);
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(answer.json, "{\"entries\":["
                           "{\"path\":\"at-limit.txt\",\"content\":\"" + std::string(kSnapshotFileLimit, 'a') +
                               "\",\"size\":262144,\"truncated\":false},"
                               "{\"path\":\"docs/guide/intro.md\",\"content\":\"# Intro\\n\",\"size\":8,\"truncated\":false},"
                               "{\"path\":\"empty.txt\",\"content\":\"\",\"size\":0,\"truncated\":false},"
                               "{\"path\":\"latin1.bin\",\"content\":null,\"size\":10,\"truncated\":false},"
                               "{\"path\":\"over-limit.txt\",\"content\":null,\"size\":262145,\"truncated\":true}]}");
}

TEST_F(SnapshotCommandTest, StopsTakingContentOnceTheTotalIsSpentInListingOrder) {
    for (int i = 0; i < 40; ++i) write_file(root + "/f" + std::to_string(i) + ".txt", std::string(kSnapshotFileLimit, 'x'));
    // This is read separately from the command's own listing, so the test relies on an unchanged
    // folder being listed in the same order twice.
    std::vector<std::string> listing_order;
    for (const auto& e : std::filesystem::directory_iterator(root)) listing_order.push_back(e.path().filename().string());

    // Keyed by name because the answer is sorted by path, while the content was handed out in
    // listing order.
    std::map<std::string, bool> has_content;
    for (const auto& e : entries(root)) {
        has_content[e.find("path")->as_string()] = e.find("content")->is_string();
        // Every file is plain ASCII and exactly at the size limit, so only the spent total can
        // withhold content here.
        EXPECT_EQ(e.find("truncated")->as_bool(), !e.find("content")->is_string());
        EXPECT_EQ(e.find("size")->as_uint(), kSnapshotFileLimit);
    }
    ASSERT_EQ(has_content.size(), 40u);
    // 32 files of 262144 bytes make 8388608 bytes, which uses up the total, so the last 8 of the
    // 40 are listed without content.
    for (std::size_t i = 0; i < listing_order.size(); ++i)
        EXPECT_EQ(has_content[listing_order[i]], i < 32) << listing_order[i] << " at " << i;
}

TEST_F(SnapshotCommandTest, SkipsToolFoldersLinksAndSpecialFilesAndSortsByBytes) {
    // Skipped names match at any depth but with exact case, so Build and .GIT stay. "dist" is a
    // plain file here and is kept. Folders get no entry of their own, which is why src vanishes
    // along with its node_modules.
    for (const char* path : {"node_modules/x/index.js", "src/node_modules/y.js", ".git/HEAD", "a/.quellorn/task.md",
                             "target/debug/app", "Build/out.txt", ".GIT/keep", "dist", "B.txt", "a.txt", "a.b", "a/b",
                             "a0"})
        write_file(root + "/" + path, "x");
    ASSERT_EQ(::symlink((root + "/a.txt").c_str(), (root + "/link-to-file").c_str()), 0);
    ASSERT_EQ(::symlink((root + "/src").c_str(), (root + "/link-to-dir").c_str()), 0);
    ASSERT_EQ(::symlink("/etc", (root + "/link-out").c_str()), 0);
    // Opening a pipe for reading normally blocks until a writer appears, so a snapshot that
    // treated it as a file could hang.
    ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0644), 0);
    std::vector<std::string> paths;
    for (const auto& e : entries(root)) paths.push_back(e.find("path")->as_string());
    // The whole path is sorted as one string of bytes: "." is 0x2E, "/" is 0x2F and "0" is 0x30,
    // which puts a.txt before a/b and a/b before a0. Capitals come before small letters.
    EXPECT_EQ(paths, (std::vector<std::string>{".GIT/keep", "B.txt", "Build/out.txt", "a.b", "a.txt", "a/b", "a0", "dist"}));
}

TEST_F(SnapshotCommandTest, TheRootMustBeAFolderInsideTheRoots) {
    write_file(root + "/file.txt", "x");
    EXPECT_EQ(snapshot(root + "/file.txt").json, "{\"code\":\"io\",\"message\":\"not a directory\"}");
    EXPECT_EQ(snapshot(root + "/missing").json, "{\"code\":\"not_found\"}");
    EXPECT_EQ(snapshot(tmp.path()).json, "{\"code\":\"path_escape\"}");
    EXPECT_EQ(snapshot("").json, "{\"code\":\"empty_path\"}");
    // A missing key already fails while arguments are read, unlike the empty string above, which
    // reaches the path check.
    auto no_root = fs.call("fs_snapshot_dir", "{}");
    EXPECT_FALSE(no_root.ok);
    EXPECT_NE(no_root.json.find("missing required key root"), std::string::npos) << no_root.json;
}

}  // namespace
}  // namespace quellorn::fs
