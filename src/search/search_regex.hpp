// The regular expressions of text search, on RE2: the check of a pattern before
// ripgrep runs it, and the expression the in-process search matches lines with.
// RE2's syntax is close to ripgrep's but not the same (the README lists where
// they differ); where ripgrep would take a pattern that RE2 refuses, the
// refusal says so.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include <re2/re2.h>

#include "search/options.hpp"

namespace quellorn::search {

// The pattern with RE2's default settings (letter case and whole words play no
// part): the error that RE2 gives, or nothing when it compiles.
[[nodiscard]] std::expected<void, std::string> check_pattern(const std::string& pattern);

// The invalid_regex error of a pattern RE2 refused with `engine_error`: the
// pattern itself, or, when `rg_accepts` it, a text that says the two engines
// disagree.
SearchError pattern_refused(const std::string& pattern, const std::string& engine_error, bool rg_accepts);

// Whether the rg executable at `rg` accepts `pattern` as a regular expression
// (it compiles it against an empty input).
bool rg_accepts_pattern(const std::filesystem::path& rg, const std::string& pattern);

// The fallback's expression: `pattern` as it stands when `regex` is set, else
// every metacharacter escaped; wrapped as \b(?:...)\b for whole words;
// case-insensitive when asked. invalid_regex with RE2's text otherwise.
[[nodiscard]] std::expected<std::unique_ptr<const RE2>, SearchError> build_search_regex(const RgOpts& opts);

}  // namespace quellorn::search
