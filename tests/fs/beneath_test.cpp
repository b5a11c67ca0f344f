// Opening below a folder without leaving it, by the kernel's one-step lookup
// and by the name-by-name walk used where the kernel has none: both must
// refuse every link and ".." the same way.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fs/beneath.hpp"
#include "test_support.hpp"

namespace quellorn::fs {
namespace {

using testing::exists_no_follow;
using testing::TempDir;
using testing::write_file;

using Opener = std::expected<util::UniqueFd, int> (*)(int, std::string_view, int);

// The parameter is the function under test, so the body of a TEST_P runs once for each opener on a
// fresh tree.
class BeneathTest : public ::testing::TestWithParam<Opener> {
protected:
    void SetUp() override {
        // The files come first because writing them makes the folders that the links are then
        // placed in. `out` leads out of top, while `in` and `file-link` stay inside it, so the
        // cases can show that a harmless link is refused as well.
        write_file(tmp / "top/a/b/file.txt", "inside");
        write_file(tmp / "outside/file.txt", "outside");
        ASSERT_EQ(::symlink((tmp / "outside").c_str(), (tmp / "top/a/out").c_str()), 0);
        ASSERT_EQ(::symlink("b", (tmp / "top/a/in").c_str()), 0);
        ASSERT_EQ(::symlink("b/file.txt", (tmp / "top/a/file-link").c_str()), 0);
        // O_PATH is enough for a folder that serves as the starting point of lookups.
        top = util::UniqueFd(::open((tmp / "top").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(top);
    }
    TempDir tmp;
    util::UniqueFd top;
};

// The inode of what `fd` opened, to tell which place it is.
ino_t inode_of(int fd) {
    struct stat st {};
    EXPECT_EQ(::fstat(fd, &st), 0);
    return st.st_ino;
}

// lstat gives a link's own inode rather than its target's. Inode numbers can be compared here
// because the whole tree lies in one temporary folder.
ino_t inode_at(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_ino;
}

TEST_P(BeneathTest, OpensRealFoldersAndFilesAndRefusesLinksAndParents) {
    struct Case {
        const char* relative;
        int flags;
        const char* expected;  // the place opened, relative to tmp, or the errno's name
    };
    // An empty path and "." both mean top itself, and doubled slashes and "." inside a path are
    // skipped. With O_PATH | O_NOFOLLOW a plain open would return a handle on the link itself, yet
    // that case must give ELOOP too.
    const Case cases[] = {
        {"", O_PATH | O_DIRECTORY, "top"},
        {".", O_RDONLY | O_DIRECTORY, "top"},
        {"a", O_PATH | O_DIRECTORY, "top/a"},
        {"a//b/./file.txt", O_RDONLY, "top/a/b/file.txt"},
        {"a/b/file.txt", O_PATH, "top/a/b/file.txt"},
        // links are refused on the way and at the end, wherever they lead
        {"a/out/file.txt", O_RDONLY, "ELOOP"},
        {"a/in/file.txt", O_RDONLY, "ELOOP"},
        {"a/file-link", O_RDONLY, "ELOOP"},
        {"a/file-link", O_PATH | O_NOFOLLOW, "ELOOP"},
        {"a/out", O_PATH, "ELOOP"},
        // so is any way up
        {"..", O_PATH, "EXDEV"},
        {"a/../../outside/file.txt", O_RDONLY, "EXDEV"},
        {"a/missing/x", O_RDONLY, "ENOENT"},
        {"a/b/file.txt/x", O_RDONLY, "ENOTDIR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        auto opened = GetParam()(top.get(), c.relative, c.flags);
        const std::string expected = c.expected;
        // A capital E marks an errno name; the places all begin with "top", so the two cannot be
        // confused.
        if (expected.starts_with('E')) {
            ASSERT_FALSE(opened);
            EXPECT_STREQ(strerrorname_np(opened.error()), expected.c_str());
        } else {
            ASSERT_TRUE(opened) << strerrorname_np(opened.error());
            EXPECT_EQ(inode_of(opened->get()), inode_at(tmp / expected));
            // No case asks for O_CLOEXEC, so the opener has to add it by itself.
            EXPECT_NE(::fcntl(opened->get(), F_GETFD) & FD_CLOEXEC, 0);
        }
    }
}

// The names go by position: index 0 is open_beneath, so a reordered list needs its names changed
// too.
INSTANTIATE_TEST_SUITE_P(Openers, BeneathTest, ::testing::Values(&open_beneath, &open_beneath_by_walk),
                         [](const auto& info) { return info.index == 0 ? std::string("Kernel") : std::string("Walk"); });

TEST(MakeFoldersBeneath, MakesWhatIsMissingAndNeverGoesThroughALink) {
    TempDir tmp;
    write_file(tmp / "top/a/file", "x");
    std::filesystem::create_directories(tmp / "outside");
    ASSERT_EQ(::symlink((tmp / "outside").c_str(), (tmp / "top/out").c_str()), 0);
    util::UniqueFd top(::open((tmp / "top").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));

    // The handle returned is for the deepest folder, c, not for the first one made.
    auto made = make_folders_beneath(top.get(), "a/b/c", 0755);
    ASSERT_TRUE(made);
    EXPECT_EQ(inode_of(made->get()), inode_at(tmp / "top/a/b/c"));
    EXPECT_TRUE(make_folders_beneath(top.get(), "a/b/c", 0755));  // already there

    struct Case {
        const char* relative;
        int error;
    };
    // A link, a plain file in the way and a step upwards each have their own error.
    const Case refused[] = {{"out/x", ELOOP}, {"a/file/x", ENOTDIR}, {"../x", EXDEV}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.relative);
        auto result = make_folders_beneath(top.get(), c.relative, 0755);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
    }
    // The error alone would not show a folder made before the refusal, so both places it could
    // have landed are checked.
    EXPECT_TRUE(testing::names_in(tmp / "outside").empty());
    EXPECT_FALSE(exists_no_follow(tmp / "x"));
}

TEST(OpenWithoutLinks, TakesOnlyAbsolutePathsWithoutLinks) {
    TempDir tmp;
    write_file(tmp / "real/file", "x");
    ASSERT_EQ(::symlink((tmp / "real").c_str(), (tmp / "link").c_str()), 0);
    // This succeeds only if the temporary folder's own path has no link in it either.
    EXPECT_TRUE(open_without_links(tmp / "real/file", O_RDONLY));
    EXPECT_EQ(open_without_links(tmp / "link/file", O_RDONLY).error(), ELOOP);
    EXPECT_EQ(open_without_links("relative/file", O_RDONLY).error(), EINVAL);
}

}  // namespace
}  // namespace quellorn::fs
