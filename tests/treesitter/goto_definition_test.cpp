// Go to definition on real parses: each case a source, a caret and the answer.
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "support/temp_files.hpp"
#include "treesitter/goto_definition.hpp"
#include "treesitter/source_file.hpp"

namespace {

using namespace quellorn::treesitter;
using R = GotoDefinitionResult;

// Fills only the four fields given; the others, end_line among them, keep what a fresh OutlineItem
// holds.
OutlineItem item(std::uint32_t line, std::uint32_t column, const char* name, OutlineKind kind) {
    OutlineItem i;
    i.line = line;
    i.column = column;
    i.name = name;
    i.kind = kind;
    return i;
}

// add is defined on line 10 and called on line 20.
const char* const kC =
    "#include <stdio.h>\n"      // 1
    "\n"                        // 2
    "\n"                        // 3
    "static int unused;\n"      // 4
    "\n"                        // 5
    "/* adds a and b */\n"      // 6
    "\n"                        // 7
    "\n"                        // 8
    "\n"                        // 9
    "int add(int a, int b) {\n" // 10
    "    return a + b;\n"       // 11
    "}\n"                       // 12
    "\n"                        // 13
    "\n"                        // 14
    "\n"                        // 15
    "\n"                        // 16
    "\n"                        // 17
    "\n"                        // 18
    "int main(void) {\n"        // 19
    "    return add(1, 2);\n"   // 20
    "    printf(\"add\");\n"    // 21
    "}\n";                      // 22

// The same with a prototype of add on line 3.
const std::string kCWithPrototype = [] {
    std::string s = kC;
    s.replace(s.find("\n\n\n") + 2, 1, "int add(int a, int b);\n");
    return s;
}();

const char* const kPython =
    "import os\n"            // 1
    "\n"                     // 2
    "\n"                     // 3
    "\n"                     // 4
    "LIMIT = 10\n"           // 5
    "\n"                     // 6
    "\n"                     // 7
    "def show():\n"          // 8
    "    print(LIMIT)\n";    // 9

const char* const kTypescript =
    "export function greet(name: string) {\n"  // 1
    "  return name;\n"                         // 2
    "}\n"                                      // 3
    "\n"                                       // 4
    "greet(\"bee\");\n";                       // 5

struct GotoCase {
    const char* title;
    const char* language;
    std::string source;
    std::uint32_t line;
    std::uint32_t column;
    R expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in GotoCase's namespace.
// Without it, a failing case would print its parameter as raw bytes.
void PrintTo(const GotoCase& c, std::ostream* out) { *out << c.title; }

class GotoDefinition : public ::testing::TestWithParam<GotoCase> {};

TEST_P(GotoDefinition, Answers) {
    const auto& c = GetParam();
    // "Not an identifier" and "not in the file" come back as ordinary values, so an error here
    // fails the case.
    auto result = goto_definition_in_source(c.language, c.source, c.line, c.column);
    ASSERT_TRUE(result.has_value()) << result.error().code_name() << ": " << result.error().text();
    EXPECT_EQ(*result, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GotoDefinition,
    ::testing::Values(
        GotoCase{"call finds the definition at its start", "c", kC, 20, 12, R::found(item(10, 1, "add", OutlineKind::Function))},
        GotoCase{"the caret just after the name, before its parenthesis", "c", kC, 20, 15,
                 R::found(item(10, 1, "add", OutlineKind::Function))},
        GotoCase{"the name on its only definition's line", "c", kC, 10, 5, R::not_in_file("add")},
        GotoCase{"a name defined nowhere in the file", "c", kC, 21, 5, R::not_in_file("printf")},
        GotoCase{"a keyword", "c", kC, 20, 5, R::not_identifier()},
        GotoCase{"an operator", "c", kC, 11, 14, R::not_identifier()},
        GotoCase{"a string that holds a defined name", "c", kC, 21, 13, R::not_identifier()},
        GotoCase{"a comment that holds a defined name", "c", kC, 6, 4, R::not_identifier()},
        GotoCase{"blank space", "c", kC, 13, 1, R::not_identifier()},
        GotoCase{"a line past the end", "c", kC, 99, 1, R::not_identifier()},
        GotoCase{"on the definition, the prototype", "c", kCWithPrototype, 10, 5,
                 R::found(item(3, 1, "add", OutlineKind::Function))},
        GotoCase{"on the prototype, the definition", "c", kCWithPrototype, 3, 5,
                 R::found(item(10, 1, "add", OutlineKind::Function))},
        GotoCase{"elsewhere, the first of the two", "c", kCWithPrototype, 20, 12,
                 R::found(item(3, 1, "add", OutlineKind::Function))},
        GotoCase{"line 0 skips no item on the first line", "c", "add(1); int add(int a) { return a; }\n", 0, 0,
                 R::found(item(1, 9, "add", OutlineKind::Function))},
        GotoCase{"line 1 skips the items on the first line", "c", "add(1); int add(int a) { return a; }\n", 1, 1,
                 R::not_in_file("add")},
        GotoCase{"a module variable is found at the module's place", "python", kPython, 9, 11,
                 R::found(item(1, 1, "LIMIT", OutlineKind::Variable))},
        GotoCase{"a builtin", "python", kPython, 9, 5, R::not_in_file("print")},
        GotoCase{"an exported function is found as export", "typescript", kTypescript, 5, 1,
                 R::found(item(1, 1, "greet", OutlineKind::Export))}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores here, so "a keyword" becomes
        // a_keyword. Titles must still differ after this, as duplicate test names are refused.
        std::string name = info.param.title;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST(GotoDefinitionFile, ReadsTheFileBeforeLookingAtItsLanguage) {
    quellorn::testing::TempDir dir("quellorn-goto");
    quellorn::testing::write_file(dir / "notes.txt", "add(1)\nint add;\n");
    quellorn::testing::write_file(dir / "math.c", "int add(int a) { return a; }\nint x = add(1);\n");

    auto unsupported = goto_definition_blocking(dir / "notes.txt", 1, 1);
    ASSERT_TRUE(unsupported.has_value());
    EXPECT_EQ(*unsupported, R::unsupported());

    // The extension .txt leads to no language either, so an io error rather than unsupported shows
    // that the read comes first.
    auto missing = goto_definition_blocking(dir / "missing.txt", 1, 1);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().code_name(), "io");
    EXPECT_EQ(missing.error().text(), "No such file or directory (os error 2)");

    auto found = goto_definition_blocking(dir / "math.c", 2, 10);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, R::found(item(1, 1, "add", OutlineKind::Function)));
}

TEST(GotoDefinitionFile, RefusesWhatIsNotARegularFileOrIsTooLarge) {
    quellorn::testing::TempDir dir("quellorn-goto");
    // Nothing opens this pipe for writing, so an ordinary blocking open for reading would hang the
    // test instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "pipe.c").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.c");
    // A file of exactly the limit is accepted, one byte more is refused. It holds only spaces, so
    // a successful read ends in not_identifier.
    quellorn::testing::write_file(dir / "limit.c", std::string(kMaxSourceBytes, ' '));
    quellorn::testing::write_file(dir / "over.c", std::string(kMaxSourceBytes + 1, ' '));

    const struct {
        const char* name;
        const char* io_text;  // nullptr: read
    } cases[] = {
        {"pipe.c", "not a regular file"},
        {"folder.c", "is a directory"},
        {"over.c", "file too large: 16777217 bytes (limit 16777216)"},
        {"limit.c", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = goto_definition_blocking(dir / c.name, 1, 1);
        if (c.io_text == nullptr) {
            ASSERT_TRUE(result.has_value()) << result.error().text();
            EXPECT_EQ(*result, R::not_identifier());
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error().code_name(), "io");
            EXPECT_EQ(result.error().text(), c.io_text);
        }
    }
}

}  // namespace
