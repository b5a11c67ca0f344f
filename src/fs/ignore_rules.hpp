// The rules of one ignore file (.gitignore, .ignore, info/exclude, the global
// excludes file), read as git documents them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quellorn::fs {

enum class IgnoreMatch { None, Ignore, Include };

class IgnoreRules {
public:
    IgnoreRules() = default;
    // The rules of an ignore file's text; blank lines and comments are skipped.
    static IgnoreRules parse(std::string_view text);

    bool empty() const { return patterns_.empty(); }

    // The verdict of the last rule that matches `relative_path` (a "/"-separated
    // path below the file's folder); None when no rule matches.
    IgnoreMatch match(std::string_view relative_path, bool is_dir) const;

private:
    struct Pattern {
        std::string glob;
        bool include = false;   // "!pattern"
        bool dir_only = false;  // "pattern/"
        bool anchored = false;  // a "/" at the start or inside: relative to the file's folder
    };
    std::vector<Pattern> patterns_;
};

}  // namespace quellorn::fs
