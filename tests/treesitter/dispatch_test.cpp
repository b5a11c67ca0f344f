// The tree-sitter commands through the dispatcher, as the page calls them: the
// argument errors come before anything is read, the lookups answer from the
// blocking pool, and the inline commands answer at once.
#include <string>

#include <gtest/gtest.h>

#include "app/commands/command_groups.hpp"
#include "fs/hive_roots.hpp"
#include "support/temp_files.hpp"
#include "treesitter/parse_cache.hpp"
#include "../app/harness.hpp"

namespace {

using quellorn::testing::Answer;

// Sends the tree-sitter commands by name with JSON arguments through a dispatch harness and checks
// the success flag and the answer text. The set-up hands the hive roots and the parse cache to the
// harness as managed state. The fixture keeps shared pointers to the same two objects, so a test
// can look into the cache after a call and see what the command did to it.
class TreeSitterDispatch : public ::testing::Test {
protected:
    void SetUp() override {
        // Commands look up their state when called, so both objects are registered before any test
        // body runs.
        harness.states.manage(roots);
        harness.states.manage(cache);
        ASSERT_TRUE(roots->register_root("hive-1", hive.path()).has_value());
        quellorn::testing::write_file(hive / "lib.py", "def area(r):\n    return r * r\n\n\nprint(area(2))\n");
    }

    // The extra text goes in just before the closing brace, so it has to begin with a comma, as in
    // ,"line":5.
    std::string file_args(const std::string& extra = "") {
        return R"j({"filePath":")j" + (hive / "lib.py") + "\"" + extra + "}";
    }

    quellorn::testing::TempDir hive{"quellorn-hive"};
    std::shared_ptr<quellorn::fs::HiveRoots> roots = std::make_shared<quellorn::fs::HiveRoots>();
    std::shared_ptr<quellorn::treesitter::ParseCache> cache = std::make_shared<quellorn::treesitter::ParseCache>();
    quellorn::testing::DispatchHarness harness{quellorn::app::commands::treesitter_commands()};
};

TEST_F(TreeSitterDispatch, OutlineAndGotoAnswerTheirRecords) {
    Answer outline = harness.call("tree_sitter_outline", file_args());
    ASSERT_TRUE(outline.ok) << outline.json;
    // The expected text stops at parsed_ms, whose value differs from run to run; only that much of
    // the answer is compared.
    const std::string head = R"j({"file":")j" + (hive / "lib.py") +
                             R"j(","language":"python","items":[{"kind":"function","name":"area","line":1,"column":1,"end_line":2}],"parsed_ms":)j";
    EXPECT_EQ(outline.json.substr(0, head.size()), head);
    // A successful outline leaves one entry in the cache, which the invalidation test depends on.
    EXPECT_EQ(cache->size(), 1u);

    // In print(area(2)) the text print( fills columns 1 to 6, so column 7 is the first letter of
    // area.
    Answer found = harness.call("tree_sitter_goto_definition", file_args(R"j(,"line":5,"column":7)j"));
    EXPECT_TRUE(found.ok);
    EXPECT_EQ(found.json, R"j({"outcome":"found","line":1,"column":1,"name":"area","kind":"function"})j");

    // A refusal by the command itself arrives as an object with a code, while the argument errors
    // in the next test are plain strings.
    Answer refused = harness.call("tree_sitter_outline", R"j({"filePath":"/etc/passwd"})j");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.json, R"j({"code":"sandbox","message":{"code":"path_escape"}})j");
}

TEST_F(TreeSitterDispatch, BadArgumentsAreRefusedBeforeAnythingRuns) {
    // Missing keys are checked with the full message, other bad values only by its beginning, up
    // to the argument and command names. Both a negative line and a column of 4294967296, one more
    // than an unsigned 32-bit number can hold, are refused. The invalidation command calls its
    // argument path, not filePath.
    const struct {
        const char* command;
        std::string args;
        const char* failure;
    } cases[] = {
        {"tree_sitter_outline", "{}", R"j("invalid args `filePath` for command `tree_sitter_outline`: command tree_sitter_outline missing required key filePath")j"},
        {"tree_sitter_outline", R"j({"filePath":7})j", "\"invalid args `filePath` for command `tree_sitter_outline`: "},
        {"tree_sitter_goto_definition", file_args(R"j(,"line":1)j"),
         R"j("invalid args `column` for command `tree_sitter_goto_definition`: command tree_sitter_goto_definition missing required key column")j"},
        {"tree_sitter_goto_definition", file_args(R"j(,"line":-1,"column":1)j"),
         "\"invalid args `line` for command `tree_sitter_goto_definition`: "},
        {"tree_sitter_goto_definition", file_args(R"j(,"line":1,"column":4294967296)j"),
         "\"invalid args `column` for command `tree_sitter_goto_definition`: "},
        {"tree_sitter_invalidate_cache", "{}", R"j("invalid args `path` for command `tree_sitter_invalidate_cache`: command tree_sitter_invalidate_cache missing required key path")j"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        Answer answer = harness.call(c.command, c.args);
        EXPECT_FALSE(answer.ok);
        // The answer is cut to the length of the expected text, so a shorter expectation works as
        // a prefix check.
        EXPECT_EQ(answer.json.substr(0, std::string(c.failure).size()), c.failure);
    }
    // Several cases name a readable file, so an empty cache shows that no outline was stored for
    // it.
    EXPECT_EQ(cache->size(), 0u);
}

TEST_F(TreeSitterDispatch, TheInlineCommandsListTheLanguagesAndForgetAnOutline) {
    // An argument the command does not know is ignored, not refused.
    Answer languages = harness.call("tree_sitter_supported_languages", R"j({"ignored":true})j");
    EXPECT_TRUE(languages.ok);
    EXPECT_EQ(languages.json,
              R"j(["javascript","typescript","tsx","python","rust","go","java","c","cpp","html","css","json","yaml","markdown","sql","bash"])j");

    // The outline has to succeed first, or the empty cache at the end would prove nothing.
    ASSERT_TRUE(harness.call("tree_sitter_outline", file_args()).ok);
    EXPECT_EQ(cache->size(), 1u);
    // The path is spelled just as in the outline request, so it names the same cache entry.
    Answer forgotten = harness.call("tree_sitter_invalidate_cache", R"j({"path":")j" + (hive / "lib.py") + "\"}");
    EXPECT_TRUE(forgotten.ok);
    EXPECT_EQ(forgotten.json, "null");
    EXPECT_EQ(cache->size(), 0u);
}

TEST(TreeSitterDispatchState, AMissingParseCacheIsNamed) {
    quellorn::testing::DispatchHarness harness{quellorn::app::commands::treesitter_commands()};
    // Only the roots are registered. The path lies under no root, yet the answer is about the
    // cache, so state is looked up before the sandbox sees the path.
    harness.states.manage(std::make_shared<quellorn::fs::HiveRoots>());
    Answer answer = harness.call("tree_sitter_outline", R"j({"filePath":"/x.ts"})j");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json, "\"state not managed for field `cache` on command `tree_sitter_outline`. You must register "
                           "the state before using this command\"");
}

}  // namespace
