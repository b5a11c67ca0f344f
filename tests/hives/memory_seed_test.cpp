// Seeding a hive's memory folder on real folders: the two files, written once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "db/temp_folder.hpp"
#include "memory/seed.hpp"

namespace quellorn::testing {
namespace {

namespace fs = std::filesystem;

// Runs the seeding against a temporary hive folder and looks at what is on disk afterwards. The
// tests prepare the folder in different states, from untouched to partly filled, linked or
// read-only, then call init_memory_folder and check its result together with the files. What was
// there before must survive, and a seed that is missing is still written beside one that is
// present.
class MemorySeed : public ::testing::Test {
protected:
    // Just builds the path; a test that needs the folder before seeding has to create it.
    fs::path folder() const { return hive.path() / ".quellorn" / "memories"; }
    TempFolder hive;
};

TEST_F(MemorySeed, WritesBothSeedsWithTheirExactBytes) {
    ASSERT_TRUE(memory::init_memory_folder(hive.path().string(), "abc"));
    const std::string index = read_bytes(folder() / "MEMORY.md");
    // The 69 bytes include the final newline: 15 for the heading line, 1 for the blank line and 53
    // for the sentence.
    EXPECT_EQ(index.size(), 69u);
    EXPECT_EQ(index, "# Memory index\n\nNew memories will be linked here as you create them.\n");
    const std::string config = read_bytes(folder() / "config.json");
    // 45 bytes, with no newline after the closing brace, unlike the index.
    EXPECT_EQ(config.size(), 45u);
    EXPECT_EQ(config, "{\n  \"hive_id\": \"abc\",\n  \"schema_version\": 1\n}");
    // Only the two seeds: no temporary file is left beside them.
    std::set<std::string> names;
    // Collected into a set because a directory iterator gives its entries in no fixed order.
    for (const auto& entry : fs::directory_iterator(folder())) names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"MEMORY.md", "config.json"}));
}

TEST_F(MemorySeed, EscapesTheHiveId) {
    // The quote, the backslash and the newline are each escaped, so an id holding them stays one
    // JSON string.
    EXPECT_EQ(memory::memory_config_text("a\"b\\c\n"),
              "{\n  \"hive_id\": \"a\\\"b\\\\c\\n\",\n  \"schema_version\": 1\n}");
}

TEST_F(MemorySeed, NeverOverwritesWhatIsThere) {
    fs::create_directories(folder());
    write_bytes(folder() / "MEMORY.md", "mine");
    ASSERT_TRUE(memory::init_memory_folder(hive.path().string(), "h1"));
    EXPECT_EQ(read_bytes(folder() / "MEMORY.md"), "mine");
    EXPECT_EQ(read_bytes(folder() / "config.json"), memory::memory_config_text("h1"));

    // The existing config stays even though it names no hive and the call passes another id; its
    // content is not compared or repaired.
    write_bytes(folder() / "config.json", "{}");
    const auto stamp = fs::last_write_time(folder() / "config.json");
    ASSERT_TRUE(memory::init_memory_folder(hive.path().string(), "other"));
    EXPECT_EQ(read_bytes(folder() / "config.json"), "{}");
    // The time catches a rewrite with the same bytes, which comparing the content would miss.
    EXPECT_EQ(fs::last_write_time(folder() / "config.json"), stamp);
}

TEST_F(MemorySeed, AFolderInPlaceOfASeedIsLeftAlone) {
    // Anything that holds a seed's name counts as present, even a folder, and the call still
    // succeeds and writes the other seed.
    fs::create_directories(folder() / "MEMORY.md");
    ASSERT_TRUE(memory::init_memory_folder(hive.path().string(), "h1"));
    EXPECT_TRUE(fs::is_directory(folder() / "MEMORY.md"));
    EXPECT_TRUE(fs::is_regular_file(folder() / "config.json"));
}

TEST_F(MemorySeed, Failures) {
    // The hive folder itself is never created: a missing one has its own message, while a plain
    // file in its place gives the system's error below.
    const std::string missing = (hive.path() / "missing").string();
    auto result = memory::init_memory_folder(missing, "h");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().display(), "hive root does not exist: " + missing);

    write_bytes(hive.path() / "file", "x");
    result = memory::init_memory_folder((hive.path() / "file").string(), "h");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().display(), "io error: Not a directory");
}

// Below the hive folder no link is followed, wherever it points: the seeding
// stops at a linked folder, and a linked seed counts as there.
TEST_F(MemorySeed, LinksInsideTheHiveFolderAreNeverFollowed) {
    TempFolder elsewhere;
    write_bytes(elsewhere.path() / "MEMORY.md", "someone else's");
    struct Case {
        const char* name;
        fs::path link;  // made to point at `elsewhere`, or at its MEMORY.md for a file name
        std::string error;
    };
    // The error is the system's text for ELOOP. There is a single link here and no loop, so it
    // stands for the refusal to follow. A linked index gives no error, as it counts as present.
    const Case cases[] = {
        {"the .quellorn folder", hive.path() / ".quellorn", "io error: Too many levels of symbolic links"},
        {"the memories folder", folder(), "io error: Too many levels of symbolic links"},
        {"the index", folder() / "MEMORY.md", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all deletes a link and not what it points to, so `elsewhere` survives from one
        // case to the next.
        fs::remove_all(hive.path() / ".quellorn");
        // Creates only the folders above the link, since symlink fails if its own name already
        // exists.
        fs::create_directories(c.link.parent_path());
        const fs::path target = c.link.filename() == "MEMORY.md" ? elsewhere.path() / "MEMORY.md" : elsewhere.path();
        ASSERT_EQ(::symlink(target.c_str(), c.link.c_str()), 0);
        auto result = memory::init_memory_folder(hive.path().string(), "h1");
        if (c.error.empty()) {
            ASSERT_TRUE(result) << result.error().display();
            EXPECT_TRUE(fs::is_symlink(folder() / "MEMORY.md"));
            EXPECT_EQ(read_bytes(folder() / "config.json"), memory::memory_config_text("h1"));
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().display(), c.error);
        }
        // Checked after success and failure alike: a config.json in here would show that seeding
        // had gone through the link.
        std::set<std::string> outside;
        for (const auto& entry : fs::directory_iterator(elsewhere.path())) outside.insert(entry.path().filename().string());
        EXPECT_EQ(outside, std::set<std::string>{"MEMORY.md"});
        EXPECT_EQ(read_bytes(elsewhere.path() / "MEMORY.md"), "someone else's");
    }
}

TEST_F(MemorySeed, AnUnwritableFolderFailsWithTheSystemsText) {
    // Root is not held back by the permission bits, so the expected failure would not happen.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    fs::create_directories(folder());
    ::chmod(folder().c_str(), 0500);
    // Mode 0500 lets the folder be read and entered but nothing be created in it. The mode is
    // restored before the first assertion, so an early return cannot leave the folder read-only.
    auto result = memory::init_memory_folder(hive.path().string(), "h");
    ::chmod(folder().c_str(), 0700);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().display(), "io error: Permission denied");
    EXPECT_FALSE(fs::exists(folder() / "MEMORY.md"));
}

}  // namespace
}  // namespace quellorn::testing
