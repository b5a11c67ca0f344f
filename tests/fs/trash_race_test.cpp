// A hive folder that is the top of its own file system holds that file
// system's trash (.Trash-<uid>). Swapped for a link to an outside folder over
// and over while entries are deleted, it must never lead the trash outside.
// Runs in a child with a mount namespace of its own, where a fresh file
// system can be mounted without touching anyone else's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <sys/mount.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "fs/delete_ops.hpp"
#include "fs/hive_roots.hpp"
#include "test_support.hpp"

namespace quellorn::fs {
namespace {

using testing::names_in;
using testing::TempDir;
using testing::write_file;

constexpr int kDeletes = 3000;

// Mounts a fresh file system at `folder`, seen by this process only. False
// when the system does not let this process have a mount namespace.
bool mount_private_tmpfs(const std::string& folder) {
    if (::unshare(CLONE_NEWNS) != 0) return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    return ::mount("quellorn-test", folder.c_str(), "tmpfs", 0, "size=32m,mode=0755") == 0;
}

TEST(TrashRace, ATrashFolderSwappedForALinkNeverLeadsOutside) {
    TempDir tmp;
    const std::string hive = tmp / "hive";
    const std::string outside = tmp / "outside";
    std::filesystem::create_directories(hive);
    std::filesystem::create_directories(outside);
    std::filesystem::create_directories(tmp / "data");

    auto verdict = testing::run_in_child([&]() -> std::string {
        if (!mount_private_tmpfs(hive)) return "\x01" "no mount namespace";
        ::setenv("XDG_DATA_HOME", (tmp / "data").c_str(), 1);
        const std::string trash = hive + "/.Trash-" + std::to_string(::geteuid());
        const std::string swap = hive + "/swap";
        if (::mkdir(trash.c_str(), 0700) != 0 || ::symlink(outside.c_str(), swap.c_str()) != 0) return "cannot prepare";
        HiveRoots roots;
        if (!roots.register_root("h", hive)) return "cannot register";

        std::atomic<bool> stop = false;
        std::atomic<long> swaps = 0;
        std::thread swapper([&] {
            while (!stop)
                if (::renameat2(AT_FDCWD, trash.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
        });
        int trashed = 0;
        for (int i = 0; i < kDeletes; ++i) {
            const std::string doomed = hive + "/doomed-" + std::to_string(i);
            write_file(doomed, "inside");
            if (delete_to_trash(roots, doomed)) ++trashed;
        }
        stop = true;
        swapper.join();
        std::string report;
        if (swaps == 0) report += "no swap ran; ";
        if (trashed == 0) report += "nothing was trashed; ";
        for (const auto& name : names_in(outside)) report += "outside: " + name + "; ";
        return report;
    });
    if (!verdict) GTEST_SKIP() << "no mount namespace for the test's own file system";
    EXPECT_EQ(*verdict, "");
    EXPECT_TRUE(names_in(outside).empty());
}

}  // namespace
}  // namespace quellorn::fs
