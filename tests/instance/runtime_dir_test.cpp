/*
 * Checks where the private folder for the lock and socket is placed and when a folder is refused.
 * The fixture builds a fake XDG_RUNTIME_DIR and a fake /tmp inside a temporary folder and passes
 * both in, so the real ones are not touched. An unusable first choice leads to the per-user folder
 * under tmp; if that one fails the checks as well, the call returns an error.
 */
#include "platform/instance/runtime_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "test_support.hpp"

namespace quellorn::platform {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Uses lstat, so a symlink would show its own mode and not that of its target. The mask drops the
// file type bits.
mode_t mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

class PrivateRuntimeDir : public ::testing::Test {
protected:
    // Must stay the first member, as the paths below are initialised from it in order of
    // declaration.
    TempDir root;
    fs::path xdg = root.path() / "run";
    fs::path tmp = root.path() / "tmp";
    fs::path fallback = tmp / ("quellorn-" + std::to_string(::getuid()));
    void SetUp() override {
        fs::create_directory(xdg);
        fs::create_directory(tmp);
    }
};

TEST_F(PrivateRuntimeDir, UsesXdgRuntimeDirWithAPrivateSubfolder) {
    auto dir = private_runtime_dir_from(xdg.c_str(), tmp);
    ASSERT_TRUE(dir) << dir.error();
    EXPECT_EQ(*dir, xdg / "quellorn");
    EXPECT_EQ(mode_of(*dir), 0700u);
    // A second call finds the folder it made.
    EXPECT_EQ(private_runtime_dir_from(xdg.c_str(), tmp), dir);
}

TEST_F(PrivateRuntimeDir, FallsBackToAPerUserFolderUnderTmp) {
    // A Unix socket address on Linux has room for 108 bytes of path, which this 120-character name
    // alone exceeds.
    const std::string too_long = (xdg / std::string(120, 'x')).string();
    fs::create_directory(root.path() / "file-not-folder");
    const std::string not_a_folder = (root.path() / "file-not-folder" / "nested-file").string();
    { std::ofstream(not_a_folder) << "x"; }
    struct Case {
        const char* name;
        const char* xdg_runtime_dir;
    };
    const Case cases[] = {
        {"unset", nullptr},
        {"empty", ""},
        {"relative", "run"},
        {"socket path would not fit", too_long.c_str()},
        {"not a folder", not_a_folder.c_str()},
    };
    // The first case creates the fallback folder; the later ones find it there and must accept it
    // again.
    for (const auto& c : cases) {
        auto dir = private_runtime_dir_from(c.xdg_runtime_dir, tmp);
        ASSERT_TRUE(dir) << c.name << ": " << dir.error();
        EXPECT_EQ(*dir, fallback) << c.name;
        EXPECT_EQ(mode_of(*dir), 0700u) << c.name;
    }
}

TEST_F(PrivateRuntimeDir, RefusesFoldersOthersCouldReach) {
    // Owned by us and with mode 0700, so the link itself is the one thing left to refuse.
    const fs::path elsewhere = root.path() / "elsewhere";
    fs::create_directory(elsewhere);
    ::chmod(elsewhere.c_str(), 0700);

    // A symlink planted where the fallback folder belongs.
    fs::create_directory_symlink(elsewhere, fallback);
    EXPECT_FALSE(private_runtime_dir_from(nullptr, tmp)) << "symlink";
    fs::remove(fallback);

    fs::create_directory(fallback);
    ::chmod(fallback.c_str(), 0770);
    EXPECT_FALSE(private_runtime_dir_from(nullptr, tmp)) << "group access";
    ::chmod(fallback.c_str(), 0700);
    // Only the mode differs from the refused call before, so the group bits were the cause.
    EXPECT_TRUE(private_runtime_dir_from(nullptr, tmp)) << "private again";

    // The same checks apply below XDG_RUNTIME_DIR, where a failing folder means the fallback.
    fs::create_directory_symlink(elsewhere, xdg / "quellorn");
    // The fallback is still the 0700 folder from above and therefore usable.
    EXPECT_EQ(private_runtime_dir_from(xdg.c_str(), tmp), fallback);
}

TEST_F(PrivateRuntimeDir, RefusesAFolderOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    fs::create_directory(fallback);
    ::chmod(fallback.c_str(), 0700);
    // The mode stays 0700, so the owner alone decides here.
    ASSERT_EQ(::chown(fallback.c_str(), 4242, 4242), 0);
    auto dir = private_runtime_dir_from(nullptr, tmp);
    ASSERT_FALSE(dir);
    // The message is checked so that a refusal for some other reason doesn't pass.
    EXPECT_NE(dir.error().find("another user"), std::string::npos) << dir.error();
}

}  // namespace
}  // namespace quellorn::platform
