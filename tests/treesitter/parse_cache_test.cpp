// The parse cache, alone and behind the outline of files on disk. Whether an
// answer came from the cache shows in its `file`: a cached outline keeps the path
// spelling of the request that built it, a fresh one carries the asker's.
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_files.hpp"
#include "treesitter/outline_file.hpp"
#include "treesitter/parse_cache.hpp"

namespace {

using namespace quellorn::treesitter;
using quellorn::testing::TempDir;
using quellorn::testing::write_file;

std::shared_ptr<const OutlineResult> outline_named(const char* file) {
    return std::make_shared<const OutlineResult>(OutlineResult{file, "c", {}, 7});
}

TEST(ParseCache, ServesAnEntryOnlyForTheSameBytes) {
    ParseCache cache;
    cache.put("/hive/a.c", content_hash("int a;"), outline_named("a.c"));
    auto hit = cache.get("/hive//a.c", content_hash("int a;"));  // the same path, spelt otherwise
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(*hit, *outline_named("a.c"));

    // Other bytes: the entry is stale and goes, even for a later lookup of the old bytes.
    EXPECT_EQ(cache.get("/hive/a.c", content_hash("int b;")), nullptr);
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.get("/hive/a.c", content_hash("int a;")), nullptr);
}

TEST(ParseCache, DropsTheLeastRecentlyUsedBeyondItsCapacity) {
    ParseCache cache;
    const auto path = [](int i) { return "/hive/f" + std::to_string(i) + ".c"; };
    for (int i = 0; i < 100; ++i) cache.put(path(i), 1, outline_named("x"));
    ASSERT_NE(cache.get(path(0), 1), nullptr);  // f0 is now the most recently used
    cache.put(path(100), 1, outline_named("x"));
    EXPECT_EQ(cache.size(), kParseCacheCapacity);
    EXPECT_NE(cache.get(path(0), 1), nullptr);
    EXPECT_EQ(cache.get(path(1), 1), nullptr);
    EXPECT_NE(cache.get(path(100), 1), nullptr);

    cache.put(path(100), 2, outline_named("replaced"));  // the same path replaces, never adds
    EXPECT_EQ(cache.size(), kParseCacheCapacity);
    EXPECT_EQ(cache.get(path(100), 2)->file, "replaced");

    cache.invalidate("/hive/./f100.c/..//f100.c");  // not resolved: only an equal path removes
    EXPECT_EQ(cache.size(), kParseCacheCapacity);
    cache.invalidate("/hive//f100.c");
    EXPECT_EQ(cache.size(), kParseCacheCapacity - 1);
    cache.invalidate("/hive/never.c");
    EXPECT_EQ(cache.size(), kParseCacheCapacity - 1);
}

class OutlineFile : public ::testing::Test {
protected:
    TempDir dir{"quellorn-outline"};
    ParseCache cache;

    OutlineResult outline(const std::string& name, const std::string& spelling) {
        auto result = outline_file(cache, spelling, dir / name);
        if (!result) {
            ADD_FAILURE() << result.error().code_name() << ": " << result.error().text();
            return {};
        }
        return **result;
    }
};

TEST_F(OutlineFile, AnUnchangedFileIsAnsweredFromTheCache) {
    write_file(dir / "a.c", "int add(int a) { return a; }\n");
    const auto first = outline("a.c", "first/a.c");
    ASSERT_EQ(first.items.size(), 1u);
    EXPECT_EQ(first.file, "first/a.c");
    EXPECT_EQ(first.language, "c");

    const auto again = outline("a.c", "again/a.c");
    EXPECT_EQ(again, first);  // `file` and `parsed_ms` of the request that filled the cache

    // One byte changed: parsed again, and the new outline replaces the entry.
    write_file(dir / "a.c", "int adds(int a) { return a; }\n");
    const auto changed = outline("a.c", "changed/a.c");
    EXPECT_EQ(changed.file, "changed/a.c");
    ASSERT_EQ(changed.items.size(), 1u);
    EXPECT_EQ(changed.items[0].name, "adds");
    EXPECT_EQ(outline("a.c", "later/a.c").file, "changed/a.c");
    EXPECT_EQ(cache.size(), 1u);
}

TEST_F(OutlineFile, TheFirstOfOneHundredAndOneFilesIsParsedAgain) {
    for (int i = 0; i <= 100; ++i) {
        const std::string name = "f" + std::to_string(i) + ".py";
        write_file(dir / name, "def f" + std::to_string(i) + "():\n    pass\n");
        EXPECT_EQ(outline(name, "first").file, "first");
    }
    EXPECT_EQ(cache.size(), kParseCacheCapacity);
    EXPECT_EQ(outline("f100.py", "again").file, "first");
    EXPECT_EQ(outline("f1.py", "again").file, "first");
    const auto evicted = outline("f0.py", "again");
    EXPECT_EQ(evicted.file, "again");
    ASSERT_EQ(evicted.items.size(), 1u);
    EXPECT_EQ(evicted.items[0].name, "f0");
}

TEST_F(OutlineFile, AFileOfNoKnownLanguageIsPlainAndNeverCached) {
    write_file(dir / "README", "int add(int a) { return a; }\n");
    for (const char* spelling : {"one", "two"}) {
        const auto plain = outline("README", spelling);
        EXPECT_EQ(plain, (OutlineResult{spelling, "plain", {}, 0}));
    }
    EXPECT_EQ(cache.size(), 0u);
}

TEST_F(OutlineFile, FailuresAreNotCached) {
    auto missing = outline_file(cache, "gone.c", dir / "gone.c");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().code_name(), "io");
    EXPECT_EQ(missing.error().text(), "No such file or directory (os error 2)");
    EXPECT_EQ(cache.size(), 0u);
}

// Many requests at once, for the same and for different files, on an empty
// query store and cache: each gets the outline a lone request gets.
TEST_F(OutlineFile, ConcurrentRequestsAgreeWithALoneOne) {
    const std::vector<std::string> names = {"a.rs", "b.go", "c.java", "d.tsx"};
    const std::vector<std::string> sources = {"fn a() {}\nstruct B;\n", "package m\nfunc A() {}\n",
                                              "class A { void b() {} }\n", "function A() { return <b/>; }\n"};
    for (std::size_t i = 0; i < names.size(); ++i) write_file(dir / names[i], sources[i]);

    std::vector<std::future<std::expected<std::shared_ptr<const OutlineResult>, quellorn::errors::TsError>>> pending;
    for (int round = 0; round < 8; ++round) {
        for (const auto& name : names) {
            pending.push_back(std::async(std::launch::async, [this, name] { return outline_file(cache, name, dir / name); }));
        }
    }
    ParseCache lone_cache;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        auto result = pending[i].get();
        ASSERT_TRUE(result.has_value());
        const auto& name = names[i % names.size()];
        auto lone = outline_file(lone_cache, name, dir / name);
        ASSERT_TRUE(lone.has_value());
        EXPECT_EQ((*result)->items, (*lone)->items) << name;
        EXPECT_FALSE((*result)->items.empty()) << name;
    }
}

}  // namespace
