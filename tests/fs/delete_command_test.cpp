// fs_delete: entries go to the freedesktop trash with their .trashinfo.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "fs/trash.hpp"
#include "test_support.hpp"

namespace quellorn::fs {
namespace {

using testing::exists_no_follow;
using testing::FsHarness;
using testing::js;
using testing::names_in;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Runs fs_delete through the command harness against a temporary hive, with the home trash
// redirected into the same temporary folder so that the user's own trash is left alone.
class DeleteCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = tmp / "hive";
        std::filesystem::create_directories(root);
        // Has to come before the deletions: a path outside the registered roots is answered with
        // path_escape.
        ASSERT_TRUE(fs.call("fs_register_hive_root", "{\"hiveId\":\"h\",\"root\":" + js(root) + "}").ok);
    }
    testing::Answer remove(const std::string& path) { return fs.call("fs_delete", "{\"path\":" + js(path) + "}"); }

    // The Path and DeletionDate lines of a trash info file.
    static void expect_info(const std::string& info_file, const std::string& encoded_path) {
        // The whole file must match, so an extra line fails as well. The date is checked for its
        // shape alone, since its value depends on when the test runs.
        static const std::regex kInfo("\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\n");
        std::smatch m;
        // Kept in a variable because the match results hold iterators into this text.
        std::string text = read_file(info_file);
        ASSERT_TRUE(std::regex_match(text, m, kInfo)) << text;
        EXPECT_EQ(m[1].str(), encoded_path);
    }

    TempDir tmp;
    std::string root;
    std::string trash = tmp / "data/Trash";
    // Declared before fs, so the variable is set when the harness is built and is put back after
    // the harness is gone.
    testing::ScopedEnv data_home{"XDG_DATA_HOME", tmp / "data"};
    FsHarness fs;
};

TEST_F(DeleteCommandTest, FilesAndFoldersLandInTheHomeTrash) {
    write_file(root + "/notes.txt", "keep me");
    write_file(root + "/folder/inner/deep.txt", "deep");
    EXPECT_EQ(remove(root + "/notes.txt").json, "null");
    EXPECT_EQ(remove(root + "/folder").json, "null");
    // The entries were moved rather than copied, so the hive is left empty.
    EXPECT_TRUE(names_in(root).empty());

    EXPECT_EQ(names_in(trash + "/files"), (std::vector<std::string>{"folder", "notes.txt"}));
    EXPECT_EQ(read_file(trash + "/files/notes.txt"), "keep me");
    EXPECT_EQ(read_file(trash + "/files/folder/inner/deep.txt"), "deep");
    expect_info(trash + "/info/notes.txt.trashinfo", root + "/notes.txt");
    expect_info(trash + "/info/folder.trashinfo", root + "/folder");
    struct stat st {};
    ASSERT_EQ(::stat(trash.c_str(), &st), 0);
    // The trash folder is made for its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(DeleteCommandTest, SameNamesGetNumberedAndPathsArePercentEncoded) {
    write_file(root + "/a/my file \xC3\xA9.txt", "first");
    write_file(root + "/b/my file \xC3\xA9.txt", "second");
    ASSERT_TRUE(remove(root + "/a/my file \xC3\xA9.txt").ok);
    ASSERT_TRUE(remove(root + "/b/my file \xC3\xA9.txt").ok);
    EXPECT_EQ(read_file(trash + "/files/my file \xC3\xA9.txt"), "first");
    // The number goes after the complete name, extension included, and the info file takes the
    // same number so that the pair stays matched.
    EXPECT_EQ(read_file(trash + "/files/my file \xC3\xA9.txt.2"), "second");
    // Path keeps the original name without the ".2". Encoding works byte by byte: a space becomes
    // %20 and the two UTF-8 bytes C3 A9 become %C3%A9, while slashes stay as they are.
    expect_info(trash + "/info/my file \xC3\xA9.txt.2.trashinfo", percent_encode_path(root) + "/b/my%20file%20%C3%A9.txt");
}

TEST_F(DeleteCommandTest, ALinkIsTrashedItselfNeverItsTarget) {
    write_file(root + "/target/data.txt", "data");
    write_file(tmp / "outside/file", "outside");
    ASSERT_EQ(::symlink((root + "/target").c_str(), (root + "/alias").c_str()), 0);
    // One link points inside the hive and one outside it. Deleting the second is allowed because
    // the link itself lies in the hive, wherever it leads.
    ASSERT_EQ(::symlink((tmp / "outside").c_str(), (root + "/link_out").c_str()), 0);
    EXPECT_EQ(remove(root + "/alias").json, "null");
    EXPECT_EQ(remove(root + "/link_out").json, "null");
    EXPECT_EQ(read_file(root + "/target/data.txt"), "data");
    EXPECT_EQ(read_file(tmp / "outside/file"), "outside");
    struct stat st {};
    // lstat looks at the trashed entry itself; stat would follow the link and report the folder
    // behind it.
    ASSERT_EQ(::lstat((trash + "/files/alias").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(names_in(trash + "/files"), (std::vector<std::string>{"alias", "link_out"}));
}

TEST_F(DeleteCommandTest, RefusesMissingEntriesRootsAndPlacesOutside) {
    auto missing = remove(root + "/missing.txt");
    // The message has the path first, then the system's text and error number.
    EXPECT_EQ(missing.json, "{\"code\":\"trash\",\"message\":" + js(root + "/missing.txt: No such file or directory (os error 2)") + "}");
    EXPECT_EQ(remove(root).json, "{\"code\":\"io\",\"message\":\"a hive root cannot be deleted\"}");
    write_file(tmp / "outside/file", "outside");
    EXPECT_EQ(remove(tmp / "outside/file").json, "{\"code\":\"path_escape\"}");
    // A folder holding another hive's root goes with that root, so it stays.
    std::filesystem::create_directories(root + "/nested/hive2");
    ASSERT_TRUE(fs.call("fs_register_hive_root", "{\"hiveId\":\"h2\",\"root\":" + js(root + "/nested/hive2") + "}").ok);
    // The check has to look below the entry as well as at it, because moving the outer folder
    // would take the inner root along.
    EXPECT_EQ(remove(root + "/nested").json, "{\"code\":\"io\",\"message\":\"a hive root cannot be deleted\"}");
    EXPECT_TRUE(std::filesystem::is_directory(root + "/nested/hive2"));
    EXPECT_TRUE(exists_no_follow(tmp / "outside/file"));
}

// A rename cannot cross file systems, so an entry on another one goes to a trash at the top of
// that file system instead of the home trash.
TEST(TrashOnAnotherFileSystem, UsesTheTopFoldersOwnTrashWithARelativePath) {
    TempDir home;
    testing::ScopedEnv data_home("XDG_DATA_HOME", home / "data");
    struct stat shm {}, here {};
    // Equal device numbers would mean the home trash is reachable by a plain rename, and the case
    // under test would not arise.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(home.path().c_str(), &here) != 0 || shm.st_dev == here.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const std::string own_trash = "/dev/shm/.Trash-" + std::to_string(::geteuid());
    // Noted before the move, since the move may create this folder; the clean-up at the end
    // depends on the answer.
    const bool trash_existed = exists_no_follow(own_trash);
    TempDir place("quellorn-fs", "/dev/shm");
    write_file(place / "gone.txt", "on tmpfs");

    auto moved = move_to_trash(place / "gone.txt");
    ASSERT_TRUE(moved) << moved.error();
    // The path below /dev/shm, because Path in this kind of trash is relative to the top folder:
    // <folder>/gone.txt, without a leading slash.
    const std::string name = place.path().substr(std::string("/dev/shm/").size());
    // Nothing else is in this folder, so the file keeps its name unless an earlier run left one.
    std::string stored;
    // Matched by content as well as by name, since a numbered name such as gone.txt.2 is possible.
    for (const auto& n : names_in(own_trash + "/files"))
        if (n.starts_with("gone.txt") && read_file(own_trash + "/files/" + n) == "on tmpfs") stored = n;
    ASSERT_FALSE(stored.empty());
    std::string info = read_file(own_trash + "/info/" + stored + ".trashinfo");
    EXPECT_NE(info.find("\nPath=" + name + "/gone.txt\n"), std::string::npos) << info;
    // The home trash must not even be created along the way.
    EXPECT_FALSE(exists_no_follow(home / "data/Trash"));

    // A trash that was already there may hold the user's own files, so just the two entries made
    // here are removed from it.
    if (trash_existed) {
        std::filesystem::remove(own_trash + "/files/" + stored);
        std::filesystem::remove(own_trash + "/info/" + stored + ".trashinfo");
    } else {
        std::filesystem::remove_all(own_trash);
    }
}

}  // namespace
}  // namespace quellorn::fs
