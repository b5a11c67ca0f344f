// The sandbox against a folder that keeps changing under it: while the file
// commands run, another thread swaps a folder inside the hive with a link to a
// folder outside, over and over. Whatever the timing, nothing outside may be
// read, listed, created, changed, moved or trashed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include "fs/delete_ops.hpp"
#include "fs/hive_roots.hpp"
#include "fs/read_ops.hpp"
#include "fs/rename_ops.hpp"
#include "fs/snapshot.hpp"
#include "fs/tree_walker.hpp"
#include "fs/write_ops.hpp"
#include "test_support.hpp"

namespace quellorn::fs {
namespace {

using testing::TempDir;
using testing::write_file;

constexpr int kRounds = 600;
const std::string kOutsideText = "OUTSIDE";

// Every entry below `dir` (links not followed) with a file's content or "<dir>"/"<link>".
std::map<std::string, std::string> tree_of(const std::string& dir) {
    std::map<std::string, std::string> out;
    namespace stdfs = std::filesystem;
    for (const auto& e : stdfs::recursive_directory_iterator(dir)) {
        const std::string rel = e.path().string().substr(dir.size());
        if (e.is_symlink()) out[rel] = "<link>";
        else if (e.is_directory()) out[rel] = "<dir>";
        else out[rel] = testing::read_file(e.path().string());
    }
    return out;
}

TEST(SandboxRace, ALinkSwappedInWhileCommandsRunLeadsNowhereOutside) {
    TempDir tmp;
    testing::ScopedEnv data_home("XDG_DATA_HOME", tmp / "data");
    const std::string root = tmp / "hive";
    const std::string outside = tmp / "outside";
    // The same names inside and outside; only the contents tell them apart.
    for (const std::string& base : {root + "/dir", outside}) {
        const std::string text = base == outside ? kOutsideText : "inside";
        write_file(base + "/a.txt", text);
        write_file(base + "/sub/b.txt", text);
        for (int i = 0; i < kRounds; ++i) {
            write_file(base + "/victim-" + std::to_string(i), text);
            write_file(base + "/doomed-" + std::to_string(i), text);
        }
    }
    write_file(outside + "/outside-only.txt", kOutsideText);
    std::filesystem::create_directories(root + "/moved");
    std::filesystem::create_directories(tmp / "data");
    ASSERT_EQ(::symlink(outside.c_str(), (root + "/swap").c_str()), 0);
    const auto outside_before = tree_of(outside);

    HiveRoots roots;
    ASSERT_TRUE(roots.register_root("h", root));

    std::atomic<bool> stop = false;
    std::atomic<long> swaps = 0;
    std::thread swapper([&] {
        while (!stop) {
            if (::renameat2(AT_FDCWD, (root + "/dir").c_str(), AT_FDCWD, (root + "/swap").c_str(), RENAME_EXCHANGE) == 0)
                ++swaps;
        }
    });
    while (swaps == 0) std::this_thread::yield();

    const std::string dir = root + "/dir";
    int answered = 0, refused = 0;
    // Counts the outcome; true when the command was answered.
    auto outcome = [&](const auto& result) {
        ++(result ? answered : refused);
        return bool(result);
    };
    std::vector<std::string> leaks;
    auto leaked = [&](const std::string& what) { leaks.push_back(what); };
    for (int i = 0; i < kRounds; ++i) {
        const std::string n = std::to_string(i);
        if (auto text = read_text_file(roots, dir + "/a.txt"); outcome(text) && *text == kOutsideText) leaked("read " + *text);
        if (auto listing = list_dir(roots, dir, ReadDirOpts{true}); outcome(listing))
            for (const auto& e : *listing)
                if (e.name == "outside-only.txt") leaked("listed " + e.path);
        if (auto listing = read_dir_recursive(roots, dir, false); outcome(listing))
            for (const auto& e : *listing)
                if (e.name == "outside-only.txt") leaked("listed recursively " + e.path);
        if (auto snapshot = snapshot_dir(roots, dir); outcome(snapshot))
            for (const auto& e : snapshot->entries)
                if (e.content == kOutsideText) leaked("snapshot of " + e.path);
        outcome(write_file_atomic(roots, dir + "/written-" + n, "new"));
        outcome(create_empty_file(roots, dir + "/created-" + n));
        outcome(make_dir(roots, dir + "/made-" + n + "/deeper", true));
        outcome(rename_path(roots, dir + "/victim-" + n, root + "/moved/victim-" + n));
        outcome(rename_path(roots, root + "/moved/victim-" + n, dir + "/doomed-" + n));
        outcome(delete_to_trash(roots, dir + "/doomed-" + n));
    }
    stop = true;
    swapper.join();

    // The swaps really ran among the commands, and the commands really did some work.
    EXPECT_GT(swaps.load(), 0);
    EXPECT_GT(answered, 0);
    EXPECT_TRUE(leaks.empty()) << leaks.size() << " leaks, the first: " << leaks.front();
    EXPECT_EQ(tree_of(outside), outside_before);
    for (const auto& [path, content] : tree_of(tmp / "data"))
        EXPECT_NE(content, kOutsideText) << "trashed from outside: " << path;
    for (const auto& [path, content] : tree_of(root))
        EXPECT_NE(content, kOutsideText) << "pulled in from outside: " << path;
    // Not needed for the verdict, but shows what the race looked like.
    std::printf("%ld swaps; %d commands answered, %d refused\n", swaps.load(), answered, refused);
}

}  // namespace
}  // namespace quellorn::fs
