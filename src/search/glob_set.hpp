// The include and exclude globs of the in-process search, matched against a
// file's path relative to the search's root. Unlike ignore-file patterns, "*"
// and "?" here also match "/", so "*.rs" takes src/main.rs; "**/" at the start,
// "/**/" inside and "/**" at the end span whole folders, "{a,b}" takes either
// text, "[...]" is a class ("[!...]" or "[^...]" negated) and "\" escapes.
// Letter case counts. All the globs of a list are tested in one pass.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <re2/set.h>

#include "search/options.hpp"

namespace quellorn::search {

class GlobSet {
public:
    explicit GlobSet(std::unique_ptr<RE2::Set> set) : set_(std::move(set)) {}
    // True when `path` matches at least one of the globs.
    bool matches(std::string_view path) const;

private:
    std::unique_ptr<RE2::Set> set_;
};

// The regular expression (RE2 syntax, to be matched against a whole path) of
// one glob, or the reason it is not one.
[[nodiscard]] std::expected<std::string, std::string> glob_to_regex(std::string_view glob);

// No matcher for an empty list; invalid_regex with "glob {glob}: {reason}" for a
// glob that does not compile.
[[nodiscard]] std::expected<std::optional<GlobSet>, SearchError> build_glob_set(const std::vector<std::string>& globs);

}  // namespace quellorn::search
