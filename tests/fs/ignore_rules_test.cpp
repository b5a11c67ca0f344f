// Ignore-file patterns against git's documented rules.
#include <gtest/gtest.h>

#include "fs/glob_match.hpp"
#include "fs/ignore_rules.hpp"

namespace quellorn::fs {
namespace {

// Both strings are C++ literals, which adds a layer of escaping: `"foo\\*"` is the pattern
// `foo\*`, matching a literal star.
struct GlobCase {
    const char* pattern;
    const char* text;
    bool matches;
};

TEST(GlobMatch, FollowsGitWildmatchWithPathnames) {
    // Some rows are easy to misread. A class takes one character, so `[ten]` cannot match `ten`. A
    // `]` right after the opening bracket is literal, as is a `-` right before the closing one, so
    // `[]a-]` holds `]`, `a` and `-`. A backslash with nothing after it matches nothing, and
    // neither does an unclosed class.
    const GlobCase cases[] = {
        {"foo", "foo", true},
        {"foo", "bar", false},
        {"", "", true},
        {"???", "foo", true},
        {"??", "foo", false},
        {"*", "foo", true},
        {"f*", "foo", true},
        {"*f", "foo", false},
        {"*foo*", "foo", true},
        {"*ob*a*r*", "foobar", true},
        {"*ab", "aaaaaaabababab", true},
        {"foo\\*", "foo*", true},
        {"foo\\*bar", "foobar", false},
        {"f\\\\oo", "f\\oo", true},
        {"trailing\\", "trailing\\", false},
        {"*[al]?", "ball", true},
        {"[ten]", "ten", false},
        {"**[!te]", "ten", true},
        {"**[!ten]", "ten", false},
        {"t[a-g]n", "ten", true},
        {"t[!a-g]n", "ten", false},
        {"t[!a-g]n", "ton", true},
        {"t[^a-g]n", "ton", true},
        {"a[]]b", "a]b", true},
        {"a[]-]b", "a-b", true},
        {"a[]-]b", "a]b", true},
        {"a[]a-]b", "aab", true},
        {"]", "]", true},
        {"[ab", "a", false},
        {"[[:alpha:]][[:digit:]][[:upper:]]", "a1B", true},
        {"[[:digit:][:upper:][:space:]]", "a", false},
        {"[[:digit:][:upper:][:space:]]", "A", true},
        {"[a-c[:digit:]x-z]", "5", true},
        {"[a-c[:digit:]x-z]", "q", false},
        // "*", "?" and classes never cross a "/"
        {"foo*bar", "foo/baz/bar", false},
        {"foo**bar", "foo/baz/bar", false},
        {"foo?bar", "foo/bar", false},
        {"foo[/]bar", "foo/bar", false},
        {"*/foo", "bar/baz/foo", false},
        {"*", "a/b", false},
        // "**" as a whole name spans folders
        {"**/foo", "foo", true},
        {"**/foo", "bar/baz/foo", true},
        {"**/bar*", "foo/bar/baz", false},
        {"**/bar/*", "deep/foo/bar/baz", true},
        {"**/bar/*", "deep/foo/bar/baz/", false},
        {"**/bar/**", "deep/foo/bar/baz/", true},
        {"**/bar/*", "deep/foo/bar", false},
        {"a/**/b", "a/b", true},
        {"a/**/b", "a/x/y/b", true},
        {"a/**/b", "a/xb", false},
        {"logs/**", "logs/a/b", true},
        {"logs/**", "logs", false},
        {"**", "any/thing/at/all", true},
    };
    for (const auto& c : cases) {
        // Prints the pair, since the loop goes on after a mismatch and the values alone would not
        // tell which row failed.
        EXPECT_EQ(glob_match(c.pattern, c.text), c.matches) << "pattern " << c.pattern << " text " << c.text;
    }
}

// `is_dir` is stated by the row because nothing is created on disk; the rules judge the path's
// text and this flag alone.
struct RuleCase {
    const char* path;
    bool is_dir;
    IgnoreMatch expected;
};

// Parses the text once and asks every row of the same rules. `None` means that no rule matched,
// which differs from `Include`, where a negated rule had the last word.
void expect_rules(const char* file, std::initializer_list<RuleCase> cases) {
    IgnoreRules rules = IgnoreRules::parse(file);
    for (const auto& c : cases) {
        EXPECT_EQ(rules.match(c.path, c.is_dir), c.expected) << "rules:\n" << file << "\npath " << c.path;
    }
}

TEST(IgnoreRules, NamesWithoutSlashMatchAtAnyDepth) {
    // `x.logs` shows that a pattern has to cover the whole name, not just its beginning.
    expect_rules("*.log\n", {{"x.log", false, IgnoreMatch::Ignore},
                             {"a/b/x.log", false, IgnoreMatch::Ignore},
                             {"x.logs", false, IgnoreMatch::None}});
}

TEST(IgnoreRules, TrailingSlashMeansFoldersOnly) {
    // The first and last rows differ in the flag alone, so the result can come only from the
    // trailing slash.
    expect_rules("build/\n", {{"build", true, IgnoreMatch::Ignore},
                              {"src/build", true, IgnoreMatch::Ignore},
                              {"build", false, IgnoreMatch::None}});
}

TEST(IgnoreRules, ASlashAnchorsToTheFilesFolder) {
    expect_rules("/top\ndoc/*.txt\n", {{"top", false, IgnoreMatch::Ignore},
                                       {"a/top", false, IgnoreMatch::None},
                                       {"doc/a.txt", false, IgnoreMatch::Ignore},
                                       {"doc/x/a.txt", false, IgnoreMatch::None},
                                       {"a/doc/a.txt", false, IgnoreMatch::None}});
}

TEST(IgnoreRules, TheLastMatchingRuleWinsAndNegationIncludes) {
    // `keep.log` matches both lines, so swapping them flips its result from `Include` to `Ignore`,
    // while `x.log` meets just the first.
    expect_rules("*.log\n!keep.log\n", {{"x.log", false, IgnoreMatch::Ignore}, {"keep.log", false, IgnoreMatch::Include}});
    expect_rules("!keep.log\n*.log\n", {{"keep.log", false, IgnoreMatch::Ignore}});
}

TEST(IgnoreRules, CommentsEscapesBlanksAndLineEndings) {
    expect_rules("# a comment\n\n\\#hash\n\\!bang\ntrailing   \nspace\\ \r\nwin\r\n",
                 {{"# a comment", false, IgnoreMatch::None},
                  {"#hash", false, IgnoreMatch::Ignore},
                  {"!bang", false, IgnoreMatch::Ignore},
                  {"trailing", false, IgnoreMatch::Ignore},
                  {"space ", false, IgnoreMatch::Ignore},
                  {"space", false, IgnoreMatch::None},
                  {"win", false, IgnoreMatch::Ignore}});
    // A line of nothing but spaces counts as blank, so no rule remains.
    EXPECT_TRUE(IgnoreRules::parse("\n# only comments\n   \n").empty());
}

}  // namespace
}  // namespace quellorn::fs
