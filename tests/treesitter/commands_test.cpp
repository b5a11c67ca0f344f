// The tree-sitter commands' bodies against a real hive root: paths pass the
// sandbox first, and only then is anything read.
#include <string>

#include <gtest/gtest.h>

#include "app/result_writer.hpp"
#include "support/temp_files.hpp"
#include "treesitter/commands.hpp"

namespace {

using namespace quellorn;
using namespace quellorn::treesitter;

// Calls the outline and goto-definition functions directly on files on disk and compares their
// results and errors as serialized JSON. Each test gets its own two temporary directories: hive is
// registered as a root and outside is not, so whether a path is let in depends on where it leads.
// The roots are passed to both functions, the cache only to the outline, and its size shows
// whether an outline was stored.
class TreeSitterCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // A failure here ends the set-up, and the test body is then skipped.
        ASSERT_TRUE(roots.register_root("hive-1", hive.path()).has_value());
        quellorn::testing::write_file(hive / "src/app.ts",
                            "export function greet(name: string) {\n  return name;\n}\n\ngreet(\"bee\");\n");
        // The file really exists, so a refusal cannot be mistaken for a failed read.
        quellorn::testing::write_file(outside / "secret.ts", "function secret() {}\n");
    }

    quellorn::testing::TempDir hive{"quellorn-hive"};
    quellorn::testing::TempDir outside{"quellorn-outside"};
    fs::HiveRoots roots;
    ParseCache cache;
};

TEST_F(TreeSitterCommands, OutlineAndGotoAnswerForAFileInsideAHive) {
    auto outline = outline_command(hive / "src/app.ts", roots, cache);
    ASSERT_TRUE(outline.has_value()) << outline.error().code_name();
    EXPECT_EQ((*outline)->file, hive / "src/app.ts");
    const std::string json = app::result_to_json(*outline);
    // The parse time varies between runs, so the text is compared only up to that member.
    EXPECT_EQ(json.substr(0, json.find("\"parsed_ms\"")),
              R"j({"file":")j" + (hive / "src/app.ts") +
                  R"j(","language":"typescript","items":[{"kind":"export","name":"greet","line":1,"column":1,"end_line":3}],)j");

    auto found = goto_definition_command(hive / "src/../src/app.ts", 5, 2, roots);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(app::result_to_json(*found), R"j({"outcome":"found","line":1,"column":1,"name":"greet","kind":"export"})j");
}

TEST_F(TreeSitterCommands, PathsTheSandboxRefusesAreNeverRead) {
    // The fourth path climbs out of the hive with ../ and goes down into the outside directory by
    // its name. It begins with the hive's own path, so comparing prefixes alone would let it
    // through.
    const struct {
        std::string path;
        const char* payload;
    } cases[] = {
        {"", R"j({"code":"sandbox","message":{"code":"empty_path"}})j"},
        {"   ", R"j({"code":"sandbox","message":{"code":"empty_path"}})j"},
        {outside / "secret.ts", R"j({"code":"sandbox","message":{"code":"path_escape"}})j"},
        {hive / "../" + std::filesystem::path(outside.path()).filename().string() + "/secret.ts",
         R"j({"code":"sandbox","message":{"code":"path_escape"}})j"},
        {"/etc/passwd", R"j({"code":"sandbox","message":{"code":"path_escape"}})j"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto outline = outline_command(c.path, roots, cache);
        ASSERT_FALSE(outline.has_value());
        EXPECT_EQ(app::result_to_json(outline.error().to_json_value()), c.payload);
        auto goto_result = goto_definition_command(c.path, 1, 1, roots);
        ASSERT_FALSE(goto_result.has_value());
        EXPECT_EQ(app::result_to_json(goto_result.error().to_json_value()), c.payload);
    }
    // No outline was stored for a refused path.
    EXPECT_EQ(cache.size(), 0u);

    // With no root registered, even the good file is refused, under a code of its own and not as
    // an escape.
    fs::HiveRoots none;
    auto unregistered = outline_command(hive / "src/app.ts", none, cache);
    ASSERT_FALSE(unregistered.has_value());
    EXPECT_EQ(app::result_to_json(unregistered.error().to_json_value()),
              R"j({"code":"sandbox","message":{"code":"no_hive_root"}})j");
}

TEST_F(TreeSitterCommands, ALinkInsideTheHiveLeadingOutIsRefused) {
    // The link's own path lies in the hive; only following it shows that the target does not.
    std::filesystem::create_symlink(outside / "secret.ts", hive / "src/link.ts");
    auto outline = outline_command(hive / "src/link.ts", roots, cache);
    ASSERT_FALSE(outline.has_value());
    EXPECT_EQ(outline.error().code_name(), "sandbox");
}

TEST_F(TreeSitterCommands, FilesThatCannotBeReadAnswerIo) {
    // 17 * 1024 * 1024 is 17825792 bytes, one mebibyte over the limit of 16777216 that the error
    // quotes.
    quellorn::testing::write_file(hive / "big.ts", std::string(17 * 1024 * 1024, '\n'));
    // These paths all lie inside the hive, so they pass the sandbox and fail at the reading step,
    // with the code io.
    const struct {
        std::string path;
        const char* payload;
    } cases[] = {
        {hive / "missing.ts", R"j({"code":"io","message":"No such file or directory (os error 2)"})j"},
        {hive / "src", R"j({"code":"io","message":"is a directory"})j"},
        {hive / "big.ts", R"j({"code":"io","message":"file too large: 17825792 bytes (limit 16777216)"})j"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto outline = outline_command(c.path, roots, cache);
        ASSERT_FALSE(outline.has_value());
        EXPECT_EQ(app::result_to_json(outline.error().to_json_value()), c.payload);
    }
}

TEST(TreeSitterInlineCommands, ListTheLanguagesAndForgetOneCachedOutline) {
    EXPECT_EQ(app::result_to_json(supported_language_names()),
              R"j(["javascript","typescript","tsx","python","rust","go","java","c","cpp","html","css","json","yaml","markdown","sql","bash"])j");
    ParseCache cache;
    cache.put("/hive/a.c", 1, std::make_shared<const OutlineResult>());
    // Forgetting a path that was not cached does nothing, and the entry for a.c stays.
    invalidate_cached_outline("/hive/b.c", cache);
    EXPECT_EQ(cache.size(), 1u);
    invalidate_cached_outline("/hive/a.c", cache);
    EXPECT_EQ(cache.size(), 0u);
}

}  // namespace
