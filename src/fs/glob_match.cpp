/*
 * Matches a path against a glob pattern by walking both from the left, one byte at a time.
 * Literals, "?" and classes each use up one byte of text, and match_class reports where the
 * pattern goes on after a class. A star tries the rest of the pattern at successive places in the
 * text by calling glob_match again on the two remainders, so a pattern with many stars can take
 * many attempts.
 */
#include "fs/glob_match.hpp"

#include <cctype>

namespace quellorn::fs {
namespace {

// Takes an unsigned char because the <cctype> functions are undefined for negative values other
// than EOF. An unknown class name matches nothing.
bool in_named_class(std::string_view name, unsigned char c) {
    if (name == "alnum") return std::isalnum(c);
    if (name == "alpha") return std::isalpha(c);
    if (name == "blank") return c == ' ' || c == '\t';
    if (name == "cntrl") return std::iscntrl(c);
    if (name == "digit") return std::isdigit(c);
    if (name == "graph") return std::isgraph(c);
    if (name == "lower") return std::islower(c);
    if (name == "print") return std::isprint(c);
    if (name == "punct") return std::ispunct(c);
    if (name == "space") return std::isspace(c);
    if (name == "upper") return std::isupper(c);
    if (name == "xdigit") return std::isxdigit(c);
    return false;
}

// Matches the class that starts at pattern[pos] == '[' against `c`. Answers the
// position after its closing ']', or npos when the class never closes (then
// nothing matches, as git treats such a pattern).
std::size_t match_class(std::string_view p, std::size_t pos, unsigned char c, bool& matched) {
    std::size_t q = pos + 1;
    bool negate = false;
    if (q < p.size() && (p[q] == '!' || p[q] == '^')) {
        negate = true;
        ++q;
    }
    bool hit = false;
    // A "]" in first place is a member, not the end: "[]a]" matches "]" or "a".
    bool first = true;
    while (true) {
        if (q >= p.size()) return std::string_view::npos;
        char pc = p[q];
        if (pc == ']' && !first) break;
        first = false;
        if (pc == '[' && q + 1 < p.size() && p[q + 1] == ':') {
            std::size_t end = p.find(":]", q + 2);
            // Without a closing ":]" the "[" is handled below as an ordinary member.
            if (end != std::string_view::npos) {
                if (in_named_class(p.substr(q + 2, end - q - 2), c)) hit = true;
                q = end + 2;
                continue;
            }
        }
        if (pc == '\\' && q + 1 < p.size()) pc = p[++q];
        auto lo = static_cast<unsigned char>(pc);
        ++q;
        // A "-" just before "]" is no range: in "[a-]" the next round takes it as a literal
        // member.
        if (q + 1 < p.size() && p[q] == '-' && p[q + 1] != ']') {
            ++q;
            char hc = p[q];
            if (hc == '\\' && q + 1 < p.size()) hc = p[++q];
            ++q;
            if (c >= lo && c <= static_cast<unsigned char>(hc)) hit = true;
        } else if (c == lo) {
            hit = true;
        }
    }
    // For "[!a-c]" against "d", hit is false and negate is true, so the class matches.
    matched = hit != negate;
    return q + 1;
}

}  // namespace

bool glob_match(std::string_view p, std::string_view t) {
    std::size_t pi = 0;
    std::size_t ti = 0;
    while (pi < p.size()) {
        char pc = p[pi];
        switch (pc) {
            case '?':
                if (ti >= t.size() || t[ti] == '/') return false;
                ++pi;
                ++ti;
                break;
            case '[': {
                // Tested before the class, since a negated one such as "[!a]" would otherwise
                // accept a "/".
                if (ti >= t.size() || t[ti] == '/') return false;
                bool matched = false;
                std::size_t next = match_class(p, pi, static_cast<unsigned char>(t[ti]), matched);
                if (next == std::string_view::npos || !matched) return false;
                pi = next;
                ++ti;
                break;
            }
            case '*': {
                const std::size_t first_star = pi;
                while (pi < p.size() && p[pi] == '*') ++pi;
                // A remainder passed to a nested call starts either after a "/" or with something
                // other than a star, so first_star == 0 does mean the start of a name. Stars
                // inside a name, as in "a**b", act like a single one.
                const bool whole_name = pi - first_star >= 2 && (first_star == 0 || p[first_star - 1] == '/') &&
                                        (pi == p.size() || p[pi] == '/');
                if (whole_name) {
                    if (pi == p.size()) return true;  // "**" at the end: everything below
                    // "**/": zero or more whole folder names, then the rest.
                    std::string_view rest = p.substr(pi + 1);
                    std::size_t k = ti;
                    while (true) {
                        if (glob_match(rest, t.substr(k))) return true;
                        std::size_t slash = t.find('/', k);
                        if (slash == std::string_view::npos) return false;
                        k = slash + 1;
                    }
                }
                std::string_view rest = p.substr(pi);
                if (rest.empty()) return t.find('/', ti) == std::string_view::npos;
                for (std::size_t k = ti;; ++k) {
                    if (glob_match(rest, t.substr(k))) return true;
                    if (k >= t.size() || t[k] == '/') return false;
                }
            }
            case '\\':
                // A trailing backslash escapes nothing; git's pattern then never matches.
                if (pi + 1 >= p.size()) return false;
                // The escaped character is compared literally below, so "\*" matches only a star.
                pc = p[++pi];
                [[fallthrough]];
            default:
                if (ti >= t.size() || t[ti] != pc) return false;
                ++pi;
                ++ti;
                break;
        }
    }
    // Text left over is a mismatch: "a" does not match "ab".
    return ti == t.size();
}

}  // namespace quellorn::fs
