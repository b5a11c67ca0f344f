// The program's own folders under the XDG base folders: made when missing, and kept
// private to their owner also when they were found open to others.
#include "platform/xdg_dirs.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "scoped_env.hpp"
#include "test_support.hpp"

namespace quellorn::platform {
namespace {

mode_t mode_of(const std::filesystem::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

TEST(XdgDirs, ProgramFoldersAreMadePrivateWhetherNewOrFoundOpen) {
    struct Case {
        const char* variable;
        std::expected<std::filesystem::path, std::string> (*resolve)();
        std::optional<mode_t> found;  // none: the folder does not exist yet
        mode_t expected;
    };
    const Case cases[] = {
        {"XDG_DATA_HOME", app_data_dir, std::nullopt, 0700},
        {"XDG_DATA_HOME", app_data_dir, 0755, 0700},
        {"XDG_DATA_HOME", app_data_dir, 0777, 0700},
        {"XDG_DATA_HOME", app_data_dir, 02750, 02700},
        {"XDG_CONFIG_HOME", app_config_dir, 0775, 0700},
        {"XDG_CACHE_HOME", app_cache_dir, 0711, 0700},
        // An owner who took rights away from themselves keeps it that way.
        {"XDG_DATA_HOME", app_data_dir, 0500, 0500},
    };
    for (const auto& c : cases) {
        test::TempDir tmp;
        const auto base = tmp.path() / "base";
        const auto folder = base / "quellorn";
        if (c.found) {
            std::filesystem::create_directories(folder);
            ASSERT_EQ(::chmod(folder.c_str(), *c.found), 0);
        }
        test::ScopedEnv env(c.variable, base.string());
        auto dir = c.resolve();
        ASSERT_TRUE(dir) << dir.error();
        EXPECT_EQ(*dir, folder);
        EXPECT_EQ(mode_of(folder), c.expected) << c.variable << " found " << std::oct << c.found.value_or(0);
        ::chmod(folder.c_str(), 0700);  // so the temporary folder can be removed
    }
}

TEST(XdgDirs, APlainFileWhereTheFolderGoesIsAnError) {
    test::TempDir tmp;
    std::filesystem::create_directories(tmp.path() / "base");
    { std::ofstream(tmp.path() / "base" / "quellorn") << "x"; }
    test::ScopedEnv env("XDG_DATA_HOME", (tmp.path() / "base").string());
    auto dir = app_data_dir();
    ASSERT_FALSE(dir);
    EXPECT_EQ(dir.error(), (tmp.path() / "base" / "quellorn").string() + " is not a folder");
}

}  // namespace
}  // namespace quellorn::platform
