// Small fixture trees and queries, each with the hits ripgrep sends for it and,
// where the in-process search differs in a way the README documents, the hits
// that search sends instead. The rg golden test and the parity test share them.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hits.hpp"

namespace quellorn::testing {

// The members with defaults come last, so a case on which both searches agree can stop after
// rg_hits. Field order matters, because the cases are written as positional initializers.
struct SearchCase {
    // Also becomes the GoogleTest parameter name, so it must be unique and hold only letters,
    // digits and underscores.
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;  // relative path, bytes
    // Applied on top of the harness's defaults, with an empty pattern, so a case sets only what it
    // is about.
    std::function<void(search::RgOpts&)> options;
    std::vector<search::SearchHit> rg_hits;  // grouped by file in name order
    // The in-process search's hits where they differ, and why.
    std::optional<std::vector<search::SearchHit>> fallback_hits = std::nullopt;
    // Shown as trace text when the parity test fails. That test also fails if the two searches
    // agree although fallback_hits is set, so a difference that has gone away must be removed
    // here. An empty fallback_hits list means no hits at all, while nullopt means the same hits as
    // ripgrep.
    std::string difference = "";
    // ripgrep applies .gitignore only inside a git repository by default;
    // gitignore_outside_a_repository covers the other side.
    bool git_repository = false;
};

// Lines are numbered from 1, as in hits, and each ends with a newline. A replacement whose number
// lies outside 1 to count has no effect, and if a number is listed twice the last one wins.
inline std::string numbered_lines(int count, std::vector<std::pair<int, std::string>> replaced) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        std::string line = "line " + std::to_string(i);
        for (const auto& [n, with] : replaced)
            if (n == i) line = with;
        text += line + "\n";
    }
    return text;
}

// Puts a carriage return before every newline, so the input must not have CRLF endings already.
inline std::string with_crlf(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

inline std::vector<std::string> lines(std::initializer_list<int> numbers) {
    std::vector<std::string> out;
    for (int n : numbers) out.push_back("line " + std::to_string(n));
    return out;
}

// Each case is written into a hive of its own, so file names can repeat between cases. Contents
// with a NUL byte are built with an explicit length, 12 for bin.dat, because a plain literal would
// end at the NUL.
inline std::vector<SearchCase> search_cases() {
    // 800 characters with the match at 600 to 606, entirely past the 500 that a hit keeps.
    const std::string long_tail = std::string(600, 'x') + "needle" + std::string(194, 'y');
    // The match covers 497 to 503, so the cut at 500 leaves only "nee" of it.
    const std::string across_cut = std::string(497, 'x') + "needle";
    // With "needle " in front this makes 507 characters: the line is cut, but its match at 0 to 6
    // is untouched.
    const std::string a500 = std::string(500, 'x');
    return {
        {"context_around_two_hits",
         {{"ctx.txt", numbered_lines(20, {{10, "hit ten"}, {13, "hit thirteen"}})}},
         [](auto& o) {
             o.pattern = "hit";
             o.context_before = 2;
             o.context_after = 2;
         },
         {hit("ctx.txt", 10, "hit ten", {{0, 3}}, lines({8, 9}), lines({11, 12})),
          hit("ctx.txt", 13, "hit thirteen", {{0, 3}}, lines({11, 12}), lines({14, 15}))}},
        {"hits_on_consecutive_lines",
         {{"ctx.txt", numbered_lines(20, {{10, "hit ten"}, {11, "hit eleven"}})}},
         [](auto& o) {
             o.pattern = "hit";
             o.context_before = 2;
             o.context_after = 2;
         },
         {hit("ctx.txt", 10, "hit ten", {{0, 3}}, lines({8, 9}), {}),
          hit("ctx.txt", 11, "hit eleven", {{0, 3}}, {}, lines({12, 13}))},
         // The in-process search appends a line as after-context before testing it.
         std::vector<search::SearchHit>{hit("ctx.txt", 10, "hit ten", {{0, 3}}, lines({8, 9}), {"hit eleven"}),
                                        hit("ctx.txt", 11, "hit eleven", {{0, 3}}, {"line 9", "hit ten"}, lines({12, 13}))},
         "a matching line is also context of its neighbours"},
        {"before_context_only",
         {{"ctx.txt", numbered_lines(20, {{10, "hit ten"}, {13, "hit thirteen"}})}},
         [](auto& o) {
             o.pattern = "hit";
             o.context_before = 2;
         },
         {hit("ctx.txt", 10, "hit ten", {{0, 3}}, lines({8, 9})),
          hit("ctx.txt", 13, "hit thirteen", {{0, 3}}, lines({11, 12}))}},
        {"match_beyond_the_cut",
         {{"long.txt", long_tail + "\n"}},
         [](auto& o) { o.pattern = "needle"; },
         {hit("long.txt", 1, std::string(500, 'x'), {})},
         std::vector<search::SearchHit>{},
         "a line whose matches all start past character 500 is no hit"},
        {"match_across_the_cut",
         {{"long.txt", across_cut + "\n"}},
         [](auto& o) { o.pattern = "needle"; },
         {hit("long.txt", 1, across_cut.substr(0, 500), {})},
         std::vector<search::SearchHit>{hit("long.txt", 1, across_cut.substr(0, 500), {{497, 500}})},
         "a match running past character 500 ends there instead of being dropped"},
        {"long_line_with_match_inside_the_cut",
         {{"long.txt", "needle " + a500 + "\n"}},
         [](auto& o) { o.pattern = "needle"; },
         {hit("long.txt", 1, ("needle " + a500).substr(0, 500), {{0, 6}})}},
        {"two_byte_letter_before_the_match",
         {{"accent.txt", "\xc3\xa9 = 1\n"}},
         [](auto& o) { o.pattern = "="; },
         {hit("accent.txt", 1, "\xc3\xa9 = 1", {{2, 3}})}},
        {"astral_characters_count_once",
         {{"emoji.txt", "\xf0\x9f\x98\x80 b\xf0\x9f\x98\x80" "c\n"}},
         [](auto& o) { o.pattern = "c"; },
         {hit("emoji.txt", 1, "\xf0\x9f\x98\x80 b\xf0\x9f\x98\x80" "c", {{4, 5}})}},
        {"crlf_line_endings",
         {{"crlf.txt", "one\r\ntwo\r\nthree\r\n"}},
         [](auto& o) {
             // Neither the hit's text nor its context lines may keep the carriage return.
             o.pattern = "two";
             o.context_before = 1;
             o.context_after = 1;
         },
         {hit("crlf.txt", 2, "two", {{0, 3}}, {"one"}, {"three"})}},
        {"binary_and_non_utf8_files",
         {{"bin.dat", std::string("foo\0bar\nfoo\n", 12)}, {"bad.txt", "foo\xff\nfoo ok\n"}, {"good.txt", "foo\n"}},
         [](auto& o) { o.pattern = "foo"; },
         {hit("bad.txt", 2, "foo ok", {{0, 3}}), hit("good.txt", 1, "foo", {{0, 3}})},
         std::vector<search::SearchHit>{hit("bin.dat", 1, std::string("foo\0bar", 7), {{0, 3}}),
                                        hit("bin.dat", 2, "foo", {{0, 3}}), hit("good.txt", 1, "foo", {{0, 3}})},
         "files with NUL bytes are read as text; a file stops at its first line that is not UTF-8"},
        {"ignored_and_hidden_files",
         {{".gitignore", "ignored.txt\nbuild/\n"},
          {"ignored.txt", "needle\n"},
          {"build/out.txt", "needle\n"},
          {".hidden.txt", "needle\n"},
          {"visible.txt", "needle\n"}},
         [](auto& o) { o.pattern = "needle"; },
         {hit("visible.txt", 1, "needle", {{0, 6}})},
         std::nullopt,
         "",
         true},
        {"hidden_files_when_asked",
         {{".gitignore", "ignored.txt\n"}, {"ignored.txt", "needle\n"}, {".hidden.txt", "needle\n"}, {"visible.txt", "needle\n"}},
         [](auto& o) {
             // Asking for hidden files does not switch off the ignore rules: ignored.txt stays out
             // while .hidden.txt comes in. The .gitignore is hidden too, but has no line with
             // "needle".
             o.pattern = "needle";
             o.search_hidden = true;
         },
         {hit(".hidden.txt", 1, "needle", {{0, 6}}), hit("visible.txt", 1, "needle", {{0, 6}})},
         std::nullopt,
         "",
         true},
        {"gitignore_outside_a_repository",
         {{".gitignore", "ignored.txt\n"}, {"ignored.txt", "needle\n"}},
         [](auto& o) { o.pattern = "needle"; },
         {hit("ignored.txt", 1, "needle", {{0, 6}})}},
        {"pattern_starting_with_a_dash",
         {{"dash.txt", "a -foo b\n--json\n"}},
         [](auto& o) { o.pattern = "-foo"; },
         {hit("dash.txt", 1, "a -foo b", {{2, 6}})}},
        {"literal_pattern_with_regex_characters",
         {{"dot.txt", "a.c\nabc\n(x)\n"}},
         [](auto& o) { o.pattern = "a.c"; },
         {hit("dot.txt", 1, "a.c", {{0, 3}})}},
        {"regular_expression",
         {{"dot.txt", "a.c\nabc\n(x)\n"}},
         [](auto& o) {
             // With regex on, the dot also matches the b of "abc", unlike in the literal case
             // above. The escaped parenthesis matches itself, so "(x)" gives the span 0 to 2.
             o.pattern = "a.c|\\(x";
             o.regex = true;
         },
         {hit("dot.txt", 1, "a.c", {{0, 3}}), hit("dot.txt", 2, "abc", {{0, 3}}), hit("dot.txt", 3, "(x)", {{0, 2}})}},
        {"whole_words_and_case",
         {{"words.txt", "foo bar\nfoobar\nFOO\n"}},
         [](auto& o) {
             o.pattern = "foo|bar";
             o.regex = true;
             o.whole_word = true;
             o.case_insensitive = true;
         },
         {hit("words.txt", 1, "foo bar", {{0, 3}, {4, 7}}), hit("words.txt", 3, "FOO", {{0, 3}})}},
        {"include_and_exclude_globs",
         {{"a.md", "needle\n"}, {"b.txt", "needle\n"}, {"docs/c.md", "needle\n"}, {"docs/old/d.md", "needle\n"}},
         [](auto& o) {
             o.pattern = "needle";
             // A glob without a slash matches at any depth, so docs/c.md is included as well as
             // a.md.
             o.glob = {"*.md"};
             o.exclude_glob = {"docs/old/**"};
         },
         {hit("a.md", 1, "needle", {{0, 6}}), hit("docs/c.md", 1, "needle", {{0, 6}}), hit("docs/old/d.md", 1, "needle", {{0, 6}})},
         std::vector<search::SearchHit>{hit("a.md", 1, "needle", {{0, 6}}), hit("docs/c.md", 1, "needle", {{0, 6}})},
         "ripgrep matches a glob holding a \"/\" against the whole path it was given, so docs/old/** excludes nothing there"},
        {"max_results_per_file",
         {{"a.txt", "x1\nx2\nx3\n"}, {"b.txt", "x4\n"}},
         [](auto& o) {
             o.pattern = "x";
             // The limit applies to each file separately: b.txt still gets its hit after a.txt has
             // used up its own.
             o.max_results = 1;
             // This is what brings out the difference. x2 falls in the one line after the last
             // allowed match and ripgrep sends it as a match; x3 lies beyond that line and is not
             // sent.
             o.context_after = 1;
         },
         {hit("a.txt", 1, "x1", {{0, 1}}), hit("a.txt", 2, "x2", {{0, 1}}), hit("b.txt", 1, "x4", {{0, 1}})},
         std::vector<search::SearchHit>{hit("a.txt", 1, "x1", {{0, 1}}), hit("b.txt", 1, "x4", {{0, 1}})},
         "ripgrep reports a matching line in the after-context of a file's last allowed match as one more hit"},
        {"max_results_zero",
         {{"a.txt", "x1\n"}},
         [](auto& o) {
             o.pattern = "x";
             // Zero is a real limit and gives no hits; it does not mean unlimited.
             o.max_results = 0;
         },
         {}},
        {"empty_pattern",
         {{"e.txt", "ab\n\nc\n"}},
         [](auto& o) { o.pattern = ""; },
         {hit("e.txt", 1, "ab", {{0, 0}, {1, 1}, {2, 2}}), hit("e.txt", 2, "", {{0, 0}}), hit("e.txt", 3, "c", {{0, 0}, {1, 1}})},
         std::vector<search::SearchHit>{hit("e.txt", 1, "ab", {{0, 0}, {1, 1}}), hit("e.txt", 3, "c", {{0, 0}})},
         "an empty match at the end of a line is dropped, so an empty line is no hit"},
        {"no_match",
         {{"a.txt", "nothing here\n"}},
         [](auto& o) { o.pattern = "absent"; },
         {}},
        // Longer files, where the in-process search passes over lines without a
        // match many at a time.
        {"anchored_patterns_in_a_longer_file",
         {{"anchors.txt", numbered_lines(30, {{12, "start here"}, {25, "at the end"}})}},
         [](auto& o) {
             // Both anchors must hold at line boundaries, not only at the ends of the file or of a
             // block read from it. The second match sits at 7 to 10 of "at the end".
             o.pattern = "^start|end$";
             o.regex = true;
         },
         {hit("anchors.txt", 12, "start here", {{0, 5}}), hit("anchors.txt", 25, "at the end", {{7, 10}})}},
        {"pattern_that_could_run_across_lines",
         {{"ctx.txt", numbered_lines(20, {{10, "hit ten"}})}},
         [](auto& o) {
             o.pattern = "ten\\s+line";
             o.regex = true;
         },
         {}},
        {"crlf_context_over_many_lines",
         {{"crlf.txt", with_crlf(numbered_lines(40, {{30, "hit thirty"}}))}},
         [](auto& o) {
             // The three lines before the hit have no match and may have been passed over in bulk.
             // They must still be found again as context, without their carriage returns.
             o.pattern = "hit";
             o.context_before = 3;
             o.context_after = 1;
         },
         {hit("crlf.txt", 30, "hit thirty", {{0, 3}}, lines({27, 28, 29}), lines({31}))}},
        {"many_lines_across_reads",
         {{"big.txt", numbered_lines(300'000, {{7, "hit seven"}, {123'456, "hit in the middle"}, {299'998, "hit near the end"}})}},
         [](auto& o) {
             // The file is about 3.5 million bytes. Hits near its start, middle and end show that
             // line numbers and context stay right from one read to the next.
             o.pattern = "hit";
             o.context_before = 2;
             o.context_after = 1;
         },
         {hit("big.txt", 7, "hit seven", {{0, 3}}, lines({5, 6}), lines({8})),
          hit("big.txt", 123'456, "hit in the middle", {{0, 3}}, lines({123'454, 123'455}), lines({123'457})),
          hit("big.txt", 299'998, "hit near the end", {{0, 3}}, lines({299'996, 299'997}), lines({299'999}))}},
        {"a_line_not_utf8_after_many_lines",
         {{"late.txt", numbered_lines(1000, {{500, "hit five hundred"}, {700, "bad \xff"}, {900, "hit nine hundred"}})}},
         [](auto& o) { o.pattern = "hit"; },
         {hit("late.txt", 500, "hit five hundred", {{0, 3}}), hit("late.txt", 900, "hit nine hundred", {{0, 3}})},
         std::vector<search::SearchHit>{hit("late.txt", 500, "hit five hundred", {{0, 3}})},
         "a file stops at its first line that is not UTF-8"},
    };
}

// Writes the case's files into `hive` (a git repository first, when it asks for one).
inline void write_case(const SearchCase& c, const std::string& hive) {
    // Runs before the files are written, so that the tree is already a repository when the search
    // reads its .gitignore.
    if (c.git_repository) {
        const std::string command = "git init -q '" + hive + "'";
        // A failed ASSERT leaves only this function, which must return void for that reason. The
        // failure is recorded, but the calling test goes on with an empty hive.
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    // Paths such as docs/old/d.md name folders that no case creates separately, so write_file has
    // to make them.
    for (const auto& [path, bytes] : c.files) write_file(hive + "/" + path, bytes);
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in SearchCase's namespace.
// It makes the parameter appear by name in test output instead of as a dump of the object's bytes.
inline void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }

}  // namespace quellorn::testing
