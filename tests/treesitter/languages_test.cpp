// The language table against the real grammars: every grammar loads into the
// runtime, every outline query compiles against its grammar, and file names find
// their language the way the table says.
#include <string>

#include <gtest/gtest.h>
#include <tree_sitter/api.h>

#include "treesitter/compiled_queries.hpp"
#include "treesitter/languages.hpp"
#include "treesitter/outline_queries.hpp"

namespace {

using namespace quellorn::treesitter;

TEST(Languages, AreTheSixteenInTheirFixedOrder) {
    std::vector<std::string> names;
    for (const auto& language : supported_languages()) names.emplace_back(language.name);
    // The whole list is compared, so adding, removing or moving a language means changing it here
    // too. The parentheses around the vector keep the macro from splitting its arguments at the
    // commas inside the braces.
    EXPECT_EQ(names, (std::vector<std::string>{"javascript", "typescript", "tsx", "python", "rust", "go", "java", "c",
                                               "cpp", "html", "css", "json", "yaml", "markdown", "sql", "bash"}));
}

TEST(Languages, EveryGrammarLoadsIntoTheRuntime) {
    for (const auto& language : supported_languages()) {
        SCOPED_TRACE(std::string(language.name));
        const TSLanguage* grammar = language.grammar();
        // Has to stop the test on null, since the version is read through this pointer next.
        ASSERT_NE(grammar, nullptr);
        // The runtime takes a grammar only if its ABI version lies between these two bounds, both
        // included. Checking them apart from the parser shows on which side a refused grammar
        // falls.
        const std::uint32_t abi = ts_language_abi_version(grammar);
        EXPECT_GE(abi, static_cast<std::uint32_t>(TREE_SITTER_MIN_COMPATIBLE_LANGUAGE_VERSION));
        EXPECT_LE(abi, static_cast<std::uint32_t>(TREE_SITTER_LANGUAGE_VERSION));
        TSParser* parser = ts_parser_new();
        // Returns false when the grammar's ABI does not suit the runtime. EXPECT, not ASSERT, so
        // that a failure still reaches the delete below.
        EXPECT_TRUE(ts_parser_set_language(parser, grammar));
        ts_parser_delete(parser);
    }
}

// Compiled afresh here, not through the run's store, so that every language's
// complaint is reported, not only the first.
TEST(Languages, EveryOutlineQueryCompilesAgainstItsGrammar) {
    for (const auto& language : supported_languages()) {
        SCOPED_TRACE(std::string(language.name));
        auto source = outline_query_source(language.name);
        ASSERT_TRUE(source.has_value()) << "no outline query";
        auto query = compile_query(language.name, language.grammar(), *source);
        ASSERT_TRUE(query.has_value()) << query.error().text();
        // An empty query compiles without complaint, so success alone would not show that the
        // language has patterns.
        EXPECT_GT(ts_query_pattern_count(*query), 0u);
        // A query from compile_query belongs to the caller. The one requested below stays with the
        // store and must not be deleted here, because later requests are handed the same pointer.
        ts_query_delete(*query);

        auto stored = compiled_outline_query(language.name, language.grammar());
        ASSERT_TRUE(stored.has_value()) << stored.error().text();
        // Compiled once: the second request is served the same query.
        EXPECT_EQ(*compiled_outline_query(language.name, language.grammar()), *stored);
    }
}

TEST(Languages, AQueryThatDoesNotCompileSaysWhatAndWhere) {
    const auto* sql = language_by_name("sql");
    auto query = compile_query("sql", sql->grammar(),
                               "(create_table (object_reference (identifier) @name)) @class\n"
                               "(create_procedure (object_reference (identifier) @name)) @function\n");
    ASSERT_FALSE(query.has_value());
    EXPECT_EQ(query.error().code_name(), "query_build");
    EXPECT_EQ(query.error().text(), "invalid node type \"create_procedure\" at line 2, column 2 of the sql outline query");
}

TEST(Languages, ALanguageWithoutAQueryIsAQueryBuildError) {
    // The grammar is a real one, borrowed from C, so the failure can only come from the missing
    // query for that name.
    auto query = compiled_outline_query("cobol", language_by_name("c")->grammar());
    ASSERT_FALSE(query.has_value());
    EXPECT_EQ(query.error().code_name(), "query_build");
    EXPECT_EQ(query.error().text(), "no tags.scm for language cobol");
}

TEST(Languages, FileNamesFindTheirLanguage) {
    const struct {
        const char* path;
        const char* language;  // nullptr: none
    } cases[] = {
        {"/h/app.js", "javascript"}, {"/h/app.mjs", "javascript"}, {"/h/app.cjs", "javascript"},
        {"/h/view.jsx", "javascript"}, {"/h/app.ts", "typescript"}, {"/h/view.tsx", "tsx"},
        {"/h/a.py", "python"},         {"/h/a.pyi", "python"},      {"/h/Main.RS", "rust"},
        {"/h/a.go", "go"},             {"/h/A.java", "java"},       {"/h/header.H", "c"},
        {"/h/a.c", "c"},               {"/h/a.cc", "cpp"},          {"/h/a.hh", "cpp"},
        {"/h/a.cpp", "cpp"},           {"/h/a.cxx", "cpp"},         {"/h/a.hpp", "cpp"},
        {"/h/a.hxx", "cpp"},           {"/h/a.htm", "html"},        {"/h/a.html", "html"},
        {"/h/a.css", "css"},           {"/h/a.scss", "css"},        {"/h/a.less", "css"},
        {"/h/a.json", "json"},         {"/h/a.jsonc", "json"},      {"/h/a.yml", "yaml"},
        {"/h/a.yaml", "yaml"},         {"/h/notes.MD", "markdown"}, {"/h/a.markdown", "markdown"},
        {"/h/a.sql", "sql"},           {"/h/a.sh", "bash"},         {"/h/a.bash", "bash"},
        {"/h/a.zsh", "bash"},          {"/h/dir.ts/Makefile", nullptr}, {"/h/.bashrc", nullptr},
        {"/h/archive.tar.gz", nullptr}, {"/h/a.mts", nullptr},      {"/h/a.cts", nullptr},
        {"/h/README", nullptr},        {"/h/trailing.", nullptr},   {"/h/a.txt", nullptr},
        {"/h/a.\xc3\x9fs", nullptr},   // a non-ASCII letter never folds
        {"/h/a.t\xffs", nullptr},      // an extension that is not UTF-8 counts as none
        {"/h/.config.json", "json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const SupportedLanguage* found = language_for_path(c.path);
        if (c.language == nullptr) {
            // The message is evaluated only when the check fails, which is when found is not null,
            // so reading its name here is sound.
            EXPECT_EQ(found, nullptr) << found->name;
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->name, c.language);
        }
    }
    // A name ending in a dot, such as trailing. above, must not match through an empty extension
    // either.
    EXPECT_EQ(language_for_extension(""), nullptr);
    EXPECT_EQ(language_by_name("Rust"), nullptr);  // names are exact
    EXPECT_EQ(language_by_name("rust")->name, "rust");
}

}  // namespace
