/*
 * Turns the text of an ignore file into an ordered list of patterns and gives a path's verdict
 * from that list. Parsing takes the markers off each line and keeps them as flags beside the bare
 * glob, so matching never looks at the syntax again. File order must be kept, because matching
 * walks the list from the end and the first hit decides.
 */
#include "fs/ignore_rules.hpp"

#include "fs/glob_match.hpp"

namespace quellorn::fs {

IgnoreRules IgnoreRules::parse(std::string_view text) {
    IgnoreRules rules;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Trailing spaces go unless the last one is escaped with a backslash.
        while (!line.empty() && line.back() == ' ' && !(line.size() >= 2 && line[line.size() - 2] == '\\'))
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;

        Pattern p;
        if (line.front() == '!') {
            p.include = true;
            line.remove_prefix(1);
        }
        // The closing slash goes before the search for an inner one, so "build/" stays unanchored
        // and matches at any depth, while "src/build/" is anchored.
        if (!line.empty() && line.back() == '/' && !(line.size() >= 2 && line[line.size() - 2] == '\\')) {
            p.dir_only = true;
            line.remove_suffix(1);
        }
        if (line.find('/') != std::string_view::npos) {
            p.anchored = true;
            if (line.front() == '/') line.remove_prefix(1);
        }
        // A lone "!" or "/" has nothing left by now and gives no rule.
        if (line.empty()) continue;
        p.glob = std::string(line);
        rules.patterns_.push_back(std::move(p));
    }
    return rules;
}

IgnoreMatch IgnoreRules::match(std::string_view relative_path, bool is_dir) const {
    std::size_t slash = relative_path.rfind('/');
    std::string_view base = slash == std::string_view::npos ? relative_path : relative_path.substr(slash + 1);
    for (auto it = patterns_.rbegin(); it != patterns_.rend(); ++it) {
        if (it->dir_only && !is_dir) continue;
        if (glob_match(it->glob, it->anchored ? relative_path : base))
            return it->include ? IgnoreMatch::Include : IgnoreMatch::Ignore;
    }
    return IgnoreMatch::None;
}

}  // namespace quellorn::fs
