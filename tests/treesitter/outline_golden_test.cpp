// The outline of one small file per language, compared with its golden listing
// (fixtures/<file>.outline: one item a line, `line:column-end_line kind "name"`,
// the name as a JSON string).
// The fixtures hold each pattern of their language's query and the cases that
// shape an outline: duplicates on one line, nested keys left out, headings of
// both styles, a definition written before its prototype's body.
//
// After a deliberate change, rewrite the listings with
//   QUELLORN_WRITE_GOLDEN=1 treesitter_tests --gtest_filter='Golden*'
// and read the difference before committing it.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "json/writer.hpp"
#include "support/temp_files.hpp"
#include "treesitter/languages.hpp"
#include "treesitter/outline.hpp"

namespace {

using namespace quellorn::treesitter;

// The build defines the macro as a string literal. The path needs no trailing slash, as the test
// adds one.
const std::string kFixtures = QUELLORN_TS_FIXTURES;

std::string listing(const std::vector<OutlineItem>& items) {
    std::ostringstream out;
    for (const auto& item : items) {
        // Neither field appears in the listing, so a value in one would go unnoticed by the
        // comparison. EXPECT is needed because ASSERT returns without a value and would not
        // compile in a function that returns a string.
        EXPECT_FALSE(item.detail.has_value());
        EXPECT_FALSE(item.parent.has_value());
        std::string name;
        // Escaping keeps a name with a quote or a line break on one line, so each item stays one
        // line of the listing.
        quellorn::json::escape_text(name, item.name);
        out << item.line << ':' << item.column << '-' << item.end_line << ' ' << quellorn::json::name_of(item.kind)
            << ' ' << name << '\n';
    }
    return out.str();
}

struct GoldenCase {
    const char* file;
    const char* language;
};

// Makes GoogleTest show the file name instead of the struct's raw bytes.
void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.file; }

class GoldenOutline : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenOutline, MatchesItsListing) {
    const auto& c = GetParam();
    const std::string path = kFixtures + "/" + c.file;
    // The language is found from the path, as for a real file, and then checked against the case.
    // A wrong table entry therefore stops the test here instead of showing up as a confusing
    // listing difference.
    const SupportedLanguage* language = language_for_path(path);
    ASSERT_NE(language, nullptr);
    ASSERT_EQ(language->name, c.language);

    auto result = outline_source(language->name, quellorn::testing::read_file(path));
    ASSERT_TRUE(result.has_value()) << result.error().code_name() << ": " << result.error().text();
    // outline_source is given text and no path, so it has no file to report.
    EXPECT_EQ(result->file, "");
    EXPECT_EQ(result->language, c.language);
    const std::string produced = listing(result->items);

    const std::string golden_path = path + ".outline";
    // Only the variable's presence counts: set to 0 or to nothing, it still rewrites the listings.
    if (std::getenv("QUELLORN_WRITE_GOLDEN")) {
        // The stream is a temporary, closed at the end of this statement, so the listing is
        // written out before the test returns.
        std::ofstream(golden_path, std::ios::binary | std::ios::trunc) << produced;
        // Ends the test as skipped, so a rewriting run cannot be mistaken for one that compared
        // anything.
        GTEST_SKIP() << "rewrote " << golden_path;
    }
    EXPECT_EQ(produced, quellorn::testing::read_file(golden_path));
}

// A new case needs both its fixture and a listing beside it: sample.js is compared with
// sample.js.outline. Python appears twice, the second time with broken.py.
INSTANTIATE_TEST_SUITE_P(
    EveryLanguage, GoldenOutline,
    ::testing::Values(GoldenCase{"sample.js", "javascript"}, GoldenCase{"sample.ts", "typescript"},
                      GoldenCase{"sample.tsx", "tsx"}, GoldenCase{"sample.py", "python"},
                      GoldenCase{"broken.py", "python"}, GoldenCase{"sample.rs", "rust"},
                      GoldenCase{"sample.go", "go"}, GoldenCase{"Sample.java", "java"}, GoldenCase{"sample.c", "c"},
                      GoldenCase{"sample.cpp", "cpp"}, GoldenCase{"sample.html", "html"},
                      GoldenCase{"sample.css", "css"}, GoldenCase{"sample.json", "json"},
                      GoldenCase{"sample.yaml", "yaml"}, GoldenCase{"sample.md", "markdown"},
                      GoldenCase{"sample.sql", "sql"}, GoldenCase{"sample.sh", "bash"}),
    [](const auto& info) {
        // The dot is not allowed in a test name, so sample.c becomes sample_c. The extension is
        // kept, which is what tells most of these names apart.
        std::string name = info.param.file;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST(Outline, ANameThatIsNotUtf8IsListedWithReplacementCharacters) {
    // The byte E9 followed by a space is not valid UTF-8. It becomes U+FFFD, the three bytes EF BF
    // BD, and the rest of the name is kept. The second heading shows that the outline goes on
    // after it.
    auto result = outline_source("markdown", "# Caf\xe9 au lait\n\n## ok\n");
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->items.size(), 2u);
    EXPECT_EQ(result->items[0].name, "Caf\xef\xbf\xbd au lait");
    EXPECT_EQ(result->items[1].name, "ok");
}

TEST(Outline, AnUnknownLanguageNameIsAQueryBuildError) {
    auto result = outline_source("klingon", "x");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code_name(), "query_build");
    EXPECT_EQ(result.error().text(), "unknown language klingon");
}

// Only the text after the last dot decides: a.b.namespace gives Module, while "function." ends in
// an empty segment and gives none. Matching is case-sensitive, so Function gives none. Several
// words may share a kind, as field, property and key do, and name gives none, with or without a
// prefix.
TEST(Outline, CapturesMapToKindsByTheirLastSegment) {
    const struct {
        const char* capture;
        std::optional<OutlineKind> kind;
    } cases[] = {
        {"function", OutlineKind::Function},  {"definition.method", OutlineKind::Method},
        {"class", OutlineKind::Class},        {"struct", OutlineKind::Struct},
        {"interface", OutlineKind::Interface}, {"enum", OutlineKind::Enum},
        {"type", OutlineKind::Type},          {"constant", OutlineKind::Constant},
        {"variable", OutlineKind::Variable},  {"export", OutlineKind::Export},
        {"module", OutlineKind::Module},      {"a.b.namespace", OutlineKind::Module},
        {"heading", OutlineKind::Heading},    {"field", OutlineKind::Field},
        {"property", OutlineKind::Field},     {"key", OutlineKind::Field},
        {"name", std::nullopt},               {"definition.name", std::nullopt},
        {"macro", std::nullopt},              {"function.", std::nullopt},
        {"Function", std::nullopt},            {"other", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capture);
        EXPECT_EQ(outline_kind_for_capture(c.capture), c.kind);
    }
}

}  // namespace
