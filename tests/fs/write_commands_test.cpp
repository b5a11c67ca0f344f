// fs_write_file, fs_create_file, fs_create_dir and fs_rename through the dispatcher.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <regex>
#include <thread>

#include "fs/temp_names.hpp"
#include "fs/trash.hpp"
#include "test_support.hpp"
#include "util/utf8.hpp"

namespace quellorn::fs {
namespace {

using testing::exists_no_follow;
using testing::FsHarness;
using testing::js;
using testing::names_in;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

mode_t mode_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

class WriteCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = tmp / "hive";
        write_file(tmp / "outside/file", "outside");
        std::filesystem::create_directories(root);
        ASSERT_TRUE(fs.call("fs_register_hive_root", "{\"hiveId\":\"h\",\"root\":" + js(root) + "}").ok);
        ASSERT_EQ(::symlink((tmp / "outside").c_str(), (root + "/link_out").c_str()), 0);
        ASSERT_EQ(::symlink((tmp / "nowhere").c_str(), (root + "/dangling_out").c_str()), 0);
    }
    testing::Answer save(const std::string& path, const std::string& content) {
        return fs.call("fs_write_file", "{\"path\":" + js(path) + ",\"content\":" + js(content) + "}");
    }
    testing::Answer create_file(const std::string& path) { return fs.call("fs_create_file", "{\"path\":" + js(path) + "}"); }
    testing::Answer create_dir(const std::string& path, const std::string& recursive_member = "") {
        return fs.call("fs_create_dir", "{\"path\":" + js(path) + recursive_member + "}");
    }
    testing::Answer rename(const std::string& from, const std::string& to) {
        return fs.call("fs_rename", "{\"from\":" + js(from) + ",\"to\":" + js(to) + "}");
    }

    TempDir tmp;
    std::string root;
    std::string trash = tmp / "data/Trash";
    testing::ScopedEnv data_home{"XDG_DATA_HOME", tmp / "data"};
    FsHarness fs;
};

TEST_F(WriteCommandsTest, SavesReplaceTheFileWholeAndLeaveNothingBehind) {
    EXPECT_EQ(save(root + "/new.txt", "").json, "null");
    EXPECT_EQ(read_file(root + "/new.txt"), "");
    write_file(root + "/main.rs", "old");
    EXPECT_EQ(save(root + "/main.rs", "\xEF\xBB\xBFnew\r\ntext").json, "null");
    EXPECT_EQ(read_file(root + "/main.rs"), "\xEF\xBB\xBFnew\r\ntext");
    EXPECT_EQ(names_in(root), (std::vector<std::string>{"dangling_out", "link_out", "main.rs", "new.txt"}));
}

TEST_F(WriteCommandsTest, SavesKeepTheFilesMode) {
    write_file(root + "/run.sh", "#!/bin/sh\n");
    ASSERT_EQ(::chmod((root + "/run.sh").c_str(), 0755), 0);
    write_file(root + "/private.txt", "x");
    ASSERT_EQ(::chmod((root + "/private.txt").c_str(), 0600), 0);
    ASSERT_TRUE(save(root + "/run.sh", "#!/bin/sh\necho hi\n").ok);
    ASSERT_TRUE(save(root + "/private.txt", "y").ok);
    EXPECT_EQ(mode_of(root + "/run.sh") & 07777, 0755u);
    EXPECT_EQ(mode_of(root + "/private.txt") & 07777, 0600u);
    EXPECT_EQ(read_file(root + "/run.sh"), "#!/bin/sh\necho hi\n");
}

TEST_F(WriteCommandsTest, FailedSavesChangeNothing) {
    std::filesystem::create_directories(root + "/folder");
    struct Case {
        std::string path;
        std::string json;
    };
    const Case cases[] = {
        {root + "/missing/new.txt", "{\"code\":\"not_found\"}"},
        {root + "/folder", "{\"code\":\"io\",\"message\":\"Is a directory (os error 21)\"}"},
        {root + "/link_out/new.txt", "{\"code\":\"path_escape\"}"},
        {root + "/link_out/file", "{\"code\":\"path_escape\"}"},
        {tmp / "outside/file", "{\"code\":\"path_escape\"}"},
        {"", "{\"code\":\"empty_path\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(save(c.path, "content").json, c.json);
    }
    EXPECT_EQ(names_in(root), (std::vector<std::string>{"dangling_out", "folder", "link_out"}));
    EXPECT_TRUE(names_in(root + "/folder").empty());
    EXPECT_EQ(names_in(tmp / "outside"), (std::vector<std::string>{"file"}));
    EXPECT_EQ(read_file(tmp / "outside/file"), "outside");
}

TEST_F(WriteCommandsTest, SavingThroughALinkInsideChangesItsTargetAndKeepsTheLink) {
    write_file(root + "/real.txt", "old");
    ASSERT_EQ(::symlink("real.txt", (root + "/alias.txt").c_str()), 0);
    ASSERT_TRUE(save(root + "/alias.txt", "new").ok);
    EXPECT_TRUE(S_ISLNK(mode_of(root + "/alias.txt")));
    EXPECT_EQ(read_file(root + "/real.txt"), "new");
    // A link to a place that does not exist is replaced itself, never followed out.
    ASSERT_TRUE(save(root + "/dangling_out", "here").ok);
    EXPECT_TRUE(S_ISREG(mode_of(root + "/dangling_out")));
    EXPECT_FALSE(exists_no_follow(tmp / "nowhere"));
}

TEST_F(WriteCommandsTest, AReaderSeesTheOldOrTheNewContentNeverAPart) {
    const std::string a(1 << 20, 'a'), b(1 << 20, 'b');
    write_file(root + "/big.txt", a);
    std::atomic<bool> done = false;
    std::atomic<int> torn = 0, reads = 0;
    std::thread reader([&] {
        while (!done) {
            std::string seen = read_file(root + "/big.txt");
            ++reads;
            if (seen != a && seen != b) ++torn;
        }
    });
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(save(root + "/big.txt", i % 2 ? a : b).ok);
    done = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(torn.load(), 0);
}

TEST_F(WriteCommandsTest, AFullDiskFailsTheSaveAndKeepsTheOldFile) {
    std::string small = root + "/small";
    std::filesystem::create_directories(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a small file system here";
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{small};
    write_file(small + "/doc.txt", "precious");
    auto answer = save(small + "/doc.txt", std::string(1 << 20, 'x'));
    EXPECT_EQ(answer.json, "{\"code\":\"io\",\"message\":\"No space left on device (os error 28)\"}");
    EXPECT_EQ(read_file(small + "/doc.txt"), "precious");
    EXPECT_EQ(names_in(small), (std::vector<std::string>{"doc.txt"}));
}

TEST_F(WriteCommandsTest, CreatesFilesOnlyWhereNothingIs) {
    write_file(root + "/existing.txt", "keep");
    std::filesystem::create_directories(root + "/folder");
    struct Case {
        std::string path;
        std::string json;
    };
    const Case cases[] = {
        {root + "/new.txt", "null"},
        {root + "/existing.txt", "{\"code\":\"already_exists\"}"},
        {root + "/folder", "{\"code\":\"already_exists\"}"},
        {root + "/dangling_out", "{\"code\":\"already_exists\"}"},
        {root + "/missing/new.txt", "{\"code\":\"not_found\"}"},
        {root + "/link_out/new.txt", "{\"code\":\"path_escape\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(create_file(c.path).json, c.json);
    }
    EXPECT_EQ(read_file(root + "/new.txt"), "");
    EXPECT_EQ(read_file(root + "/existing.txt"), "keep");
    EXPECT_FALSE(exists_no_follow(tmp / "nowhere"));
    EXPECT_FALSE(exists_no_follow(tmp / "outside/new.txt"));
}

TEST_F(WriteCommandsTest, CreatesFoldersOneLevelUnlessRecursive) {
    write_file(root + "/file", "x");
    EXPECT_EQ(create_dir(root + "/a/b/c").json, "{\"code\":\"not_found\"}");
    EXPECT_EQ(create_dir(root + "/a/b/c", ",\"recursive\":null").json, "{\"code\":\"not_found\"}");
    EXPECT_FALSE(exists_no_follow(root + "/a"));
    EXPECT_EQ(create_dir(root + "/a/b/c", ",\"recursive\":true").json, "null");
    EXPECT_TRUE(std::filesystem::is_directory(root + "/a/b/c"));
    EXPECT_EQ(create_dir(root + "/a/d").json, "null");
    EXPECT_EQ(create_dir(root + "/a/d").json, "{\"code\":\"already_exists\"}");
    EXPECT_EQ(create_dir(root + "/file").json, "{\"code\":\"already_exists\"}");
    EXPECT_EQ(create_dir(root + "/link_out/x", ",\"recursive\":true").json, "{\"code\":\"path_escape\"}");
    // Below a link that leads nowhere yet, nothing is created outside.
    EXPECT_FALSE(create_dir(root + "/dangling_out/x", ",\"recursive\":true").ok);
    EXPECT_FALSE(exists_no_follow(tmp / "nowhere"));
}

TEST_F(WriteCommandsTest, RenamesReplaceFilesButNeverFolders) {
    write_file(root + "/a.txt", "a");
    write_file(root + "/b.txt", "b");
    write_file(root + "/folder/inside.txt", "i");
    EXPECT_EQ(rename(root + "/a.txt", root + "/b.txt").json, "null");
    EXPECT_EQ(read_file(root + "/b.txt"), "a");
    EXPECT_FALSE(exists_no_follow(root + "/a.txt"));
    // The file it replaced is not lost: it waits in the trash.
    EXPECT_EQ(names_in(trash + "/files"), (std::vector<std::string>{"b.txt"}));
    EXPECT_EQ(read_file(trash + "/files/b.txt"), "b");
    EXPECT_NE(read_file(trash + "/info/b.txt.trashinfo").find("\nPath=" + percent_encode_path(root + "/b.txt") + "\n"),
              std::string::npos);
    EXPECT_EQ(rename(root + "/b.txt", root + "/folder").json, "{\"code\":\"already_exists\"}");
    std::filesystem::create_directories(root + "/empty");
    EXPECT_EQ(rename(root + "/folder", root + "/empty").json, "{\"code\":\"already_exists\"}");
    EXPECT_EQ(rename(root + "/b.txt", root + "/missing/b.txt").json, "{\"code\":\"not_found\"}");
    EXPECT_EQ(rename(root + "/none.txt", root + "/c.txt").json, "{\"code\":\"not_found\"}");
    EXPECT_EQ(rename(root + "/b.txt", root + "/b.txt").json, "null");
    EXPECT_EQ(read_file(root + "/b.txt"), "a");
    EXPECT_EQ(rename(root + "/folder", root + "/moved").json, "null");
    EXPECT_EQ(read_file(root + "/moved/inside.txt"), "i");
    // Only the one replaced file went to the trash.
    EXPECT_EQ(names_in(trash + "/files"), (std::vector<std::string>{"b.txt"}));
}

TEST_F(WriteCommandsTest, ARenameThatCannotKeepTheReplacedFileChangesNothing) {
    write_file(root + "/new.txt", "new");
    write_file(root + "/old.txt", "old");
    // A file where the trash folder would go: the trash cannot take anything.
    write_file(tmp / "data/Trash", "not a folder");
    auto answer = rename(root + "/new.txt", root + "/old.txt");
    EXPECT_EQ(answer.json, "{\"code\":\"trash\",\"message\":" + js("cannot create the trash folder " + trash) + "}");
    EXPECT_EQ(read_file(root + "/new.txt"), "new");
    EXPECT_EQ(read_file(root + "/old.txt"), "old");
    EXPECT_EQ(names_in(root), (std::vector<std::string>{"dangling_out", "link_out", "new.txt", "old.txt"}));
}

// The longest name a file may have: saved through a shorter temporary name,
// cut where no character is split.
TEST_F(WriteCommandsTest, FilesWithTheLongestNamesCanBeSaved) {
    std::string accented;
    while (accented.size() + 2 <= 255) accented += "\xC3\xA9";  // 254 bytes, 127 characters
    for (const std::string& name : {std::string(255, 'n'), accented, std::string(250, 'x') + ".json"}) {
        SCOPED_TRACE(name.size());
        write_file(root + "/" + name, "old");
        EXPECT_EQ(save(root + "/" + name, "new").json, "null");
        EXPECT_EQ(read_file(root + "/" + name), "new");
        std::string temp = temp_name_for(name);
        EXPECT_LE(temp.size(), 255u);
        EXPECT_TRUE(temp.starts_with("." + name.substr(0, 100)));
        EXPECT_TRUE(std::regex_match(temp.substr(temp.rfind(".tmp.")), std::regex("\\.tmp\\.[0-9a-f]{1,16}")));
        EXPECT_TRUE(util::is_valid_utf8(temp));
        std::filesystem::remove(root + "/" + name);
    }
    EXPECT_TRUE(std::regex_match(temp_name_for("main.rs"), std::regex("\\.main\\.rs\\.tmp\\.[0-9a-f]{1,16}")));
    EXPECT_EQ(names_in(root), (std::vector<std::string>{"dangling_out", "link_out"}));
}

TEST_F(WriteCommandsTest, RenamesActOnLinksAndStayInsideTheRoots) {
    write_file(root + "/target.txt", "t");
    ASSERT_EQ(::symlink("target.txt", (root + "/alias").c_str()), 0);
    EXPECT_EQ(rename(root + "/alias", root + "/alias2").json, "null");
    EXPECT_TRUE(S_ISLNK(mode_of(root + "/alias2")));
    EXPECT_EQ(read_file(root + "/target.txt"), "t");
    // A link leading out can itself be renamed; what it points to stays where it is.
    EXPECT_EQ(rename(root + "/link_out", root + "/renamed_out").json, "null");
    EXPECT_EQ(names_in(tmp / "outside"), (std::vector<std::string>{"file"}));

    EXPECT_EQ(rename(root + "/target.txt", tmp / "outside/stolen.txt").json, "{\"code\":\"path_escape\"}");
    EXPECT_EQ(rename(root + "/renamed_out/file", root + "/file").json, "{\"code\":\"path_escape\"}");
    EXPECT_EQ(rename(" ", tmp / "outside/x").json, "{\"code\":\"empty_path\"}");  // `from` is checked first
    EXPECT_EQ(rename(root, root + "-moved").json, "{\"code\":\"path_escape\"}");
    EXPECT_EQ(rename(root, root + "/inside").json, "{\"code\":\"io\",\"message\":\"a hive root cannot be renamed\"}");
    EXPECT_TRUE(std::filesystem::is_directory(root));
}

// A second hive on another file system (/dev/shm is a memory file system).
class CrossDeviceTest : public WriteCommandsTest {
protected:
    void SetUp() override {
        WriteCommandsTest::SetUp();
        struct stat here {}, there {};
        if (::stat("/dev/shm", &there) != 0 || ::stat(root.c_str(), &here) != 0 || here.st_dev == there.st_dev)
            GTEST_SKIP() << "no second file system at /dev/shm";
        other.emplace("quellorn-fs", "/dev/shm");
        other_root = other->path();
        ASSERT_TRUE(fs.call("fs_register_hive_root", "{\"hiveId\":\"o\",\"root\":" + js(other_root) + "}").ok);
    }
    std::optional<TempDir> other;
    std::string other_root;
};

TEST_F(CrossDeviceTest, MovesFilesAndFoldersWithTheirLinksAndModes) {
    write_file(root + "/note.txt", "note");
    write_file(root + "/tree/run.sh", "#!/bin/sh\n");
    ASSERT_EQ(::chmod((root + "/tree/run.sh").c_str(), 0750), 0);
    write_file(root + "/tree/deep/data.bin", std::string("\0\1\2", 3));
    ASSERT_EQ(::symlink("deep/data.bin", (root + "/tree/link").c_str()), 0);
    write_file(other_root + "/note.txt", "replaced");

    EXPECT_EQ(rename(root + "/note.txt", other_root + "/note.txt").json, "null");
    EXPECT_EQ(read_file(other_root + "/note.txt"), "note");
    EXPECT_FALSE(exists_no_follow(root + "/note.txt"));
    // The replaced file went to the trash of its own file system.
    const std::string shm_trash = "/dev/shm/.Trash-" + std::to_string(::geteuid());
    std::string trashed;
    for (const auto& n : names_in(shm_trash + "/files"))
        if (n.starts_with("note.txt") && read_file(shm_trash + "/files/" + n) == "replaced") trashed = n;
    ASSERT_FALSE(trashed.empty());
    std::filesystem::remove(shm_trash + "/files/" + trashed);
    std::filesystem::remove(shm_trash + "/info/" + trashed + ".trashinfo");

    EXPECT_EQ(rename(root + "/tree", other_root + "/tree").json, "null");
    EXPECT_FALSE(exists_no_follow(root + "/tree"));
    EXPECT_EQ(mode_of(other_root + "/tree/run.sh") & 07777, 0750u);
    EXPECT_EQ(read_file(other_root + "/tree/deep/data.bin"), std::string("\0\1\2", 3));
    EXPECT_EQ(std::filesystem::read_symlink(other_root + "/tree/link"), "deep/data.bin");
    EXPECT_EQ(names_in(other_root), (std::vector<std::string>{"note.txt", "tree"}));
}

TEST_F(CrossDeviceTest, AFailedCopyLeavesTheSourceAndNoPartialTarget) {
    write_file(root + "/tree/a.txt", "a");
    // A socket cannot be carried to another file system.
    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::string socket_path = root + "/tree/z.sock";
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(sock);

    auto answer = rename(root + "/tree", other_root + "/tree");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json, "{\"code\":\"io\",\"message\":\"Operation not supported (os error 95)\"}");
    EXPECT_TRUE(names_in(other_root).empty());
    EXPECT_EQ(read_file(root + "/tree/a.txt"), "a");
    EXPECT_TRUE(exists_no_follow(socket_path));
}

}  // namespace
}  // namespace quellorn::fs
