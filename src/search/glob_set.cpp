/*
 * Turns a list of globs into one RE2 set and tests paths against it. build_glob_set translates
 * each glob through a GlobParser, whose methods share and advance one position in the text;
 * sequence chooses by the next character, and alternates calls it again for each branch. Inside
 * the parser a failure travels up as a text, empty meaning success, and the first bad glob ends
 * the whole build. The set is compiled after the last glob is added, because RE2 matches only with
 * a compiled set.
 */
#include "search/glob_set.hpp"

#include <cstdint>

#include "util/utf8.hpp"

namespace quellorn::search {
namespace {

// Appends `c` (one UTF-8 character) so that RE2 reads it literally.
void append_literal(std::string& out, std::string_view c) {
    // Only a one-byte character can be special to RE2, so longer UTF-8 sequences go in unchanged.
    // The list also covers "^", "-" and "]", which lets char_class use this for its members.
    if (c.size() == 1 && std::string_view("\\.+*?()|[]{}^$-").find(c[0]) != std::string_view::npos) out += '\\';
    out.append(c);
}

class GlobParser {
public:
    explicit GlobParser(std::string_view glob) : glob_(glob) {}

    std::expected<std::string, std::string> parse() {
        std::string out;
        if (auto failed = sequence(out, false); !failed.empty()) return std::unexpected(failed);
        return out;
    }

private:
    // One character at pos_ (a whole UTF-8 sequence, or one byte of ill-formed input).
    std::string_view next_char() {
        std::size_t n = util::utf8_sequence_length(glob_.substr(pos_));
        // Counting an ill-formed byte as one character keeps pos_ moving, so the parsing loops
        // come to an end.
        if (n == 0) n = 1;
        std::string_view c = glob_.substr(pos_, n);
        pos_ += n;
        return c;
    }
    bool at_end() const { return pos_ >= glob_.size(); }
    char peek() const { return glob_[pos_]; }

    // Parses up to the end (or, inside braces, up to the "," or "}" that ends
    // the alternative). An empty text means success.
    std::string sequence(std::string& out, bool in_alternates) {
        bool at_start = out.empty() && !in_alternates;
        while (!at_end()) {
            const char c = peek();
            // Left unconsumed, so that alternates can tell which of the two ended the branch.
            // Outside braces a "," is an ordinary character.
            if (in_alternates && (c == ',' || c == '}')) return {};
            switch (c) {
                case '?':
                    ++pos_;
                    out += '.';
                    break;
                case '*':
                    stars(out, at_start, in_alternates);
                    break;
                case '[':
                    if (auto failed = char_class(out); !failed.empty()) return failed;
                    break;
                case '{': {
                    if (in_alternates) return "nested alternate groups are not allowed";
                    if (auto failed = alternates(out); !failed.empty()) return failed;
                    break;
                }
                case '}':
                    return "unopened alternate group; missing '{'";
                case '\\':
                    ++pos_;
                    if (at_end()) return "dangling '\\'";
                    append_literal(out, next_char());
                    break;
                default:
                    append_literal(out, next_char());
                    break;
            }
            at_start = false;
        }
        return {};
    }

    // "*", "**", "**/", "/**/" and "/**": a lone "*" already crosses folders, so
    // only a "**" that stands as a whole name can match nothing at all.
    void stars(std::string& out, bool at_start, bool in_alternates) {
        const std::size_t first = pos_;
        while (!at_end() && peek() == '*') ++pos_;
        const bool double_star = pos_ - first >= 2;
        const bool after_slash = first > 0 && glob_[first - 1] == '/';
        const bool ends_name = at_end() || peek() == '/' || (in_alternates && (peek() == ',' || peek() == '}'));
        if (double_star && at_start && !at_end() && peek() == '/') {
            ++pos_;  // "**/" at the start: any folders, or none
            out += "(?:.*/)?";
            return;
        }
        if (double_star && after_slash && ends_name) {
            if (!at_end() && peek() == '/') {
                ++pos_;  // "/**/": one "/" or folders between two
                out += "(?:.*/)?";
            } else {
                out += ".*";  // "/**" at the end: everything below
            }
            return;
        }
        out += ".*";
    }

    std::string char_class(std::string& out) {
        const std::size_t open = pos_;
        ++pos_;
        std::string cls = "[";
        if (!at_end() && (peek() == '!' || peek() == '^')) {
            ++pos_;
            cls += '^';
        }
        // A "]" in first place, also after the negation sign, is a member and not the end: "[]a]"
        // holds "]" and "a".
        bool first = true;
        std::string_view last;  // the previous character, for a range
        while (true) {
            if (at_end()) {
                pos_ = open;
                return "unclosed character class; missing ']'";
            }
            if (peek() == ']' && !first) {
                ++pos_;
                break;
            }
            first = false;
            // A "-" makes a range only between two characters. In "[a-]" it stands for itself, and
            // in "[a-c-e]" the second one does too, since last is emptied after a range.
            if (peek() == '-' && !last.empty() && pos_ + 1 < glob_.size() && glob_[pos_ + 1] != ']') {
                ++pos_;
                std::string_view high = next_char();
                if (high < last) {  // UTF-8 keeps the order of code points
                    return "invalid range; '" + std::string(last) + "' > '" + std::string(high) + "'";
                }
                cls += '-';
                append_literal(cls, high);
                last = {};
                continue;
            }
            last = next_char();
            append_literal(cls, last);
        }
        out += cls + "]";
        return {};
    }

    std::string alternates(std::string& out) {
        ++pos_;  // "{"
        // The group keeps "|" local: without it "src/{a,b}" would read as "src/a" or "b". An empty
        // branch is allowed, so "{a,}" also takes nothing.
        out += "(?:";
        while (true) {
            if (auto failed = sequence(out, true); !failed.empty()) return failed;
            if (at_end()) return "unclosed alternate group; missing '}'";
            if (peek() == '}') {
                ++pos_;
                out += ')';
                return {};
            }
            ++pos_;  // ","
            out += '|';
        }
    }

    std::string_view glob_;
    std::size_t pos_ = 0;
};

}  // namespace

bool GlobSet::matches(std::string_view path) const { return set_->Match(path, nullptr); }

std::expected<std::string, std::string> glob_to_regex(std::string_view glob) { return GlobParser(glob).parse(); }

std::expected<std::optional<GlobSet>, SearchError> build_glob_set(const std::vector<std::string>& globs) {
    if (globs.empty()) return std::optional<GlobSet>();
    RE2::Options options;
    options.set_log_errors(false);
    options.set_dot_nl(true);  // a name may hold any character
    // Anchored at both ends, "*.rs" takes src/main.rs but not main.rs.bak.
    auto set = std::make_unique<RE2::Set>(options, RE2::ANCHOR_BOTH);
    for (const auto& glob : globs) {
        auto regex = glob_to_regex(glob);
        std::string error;
        // Two stages can refuse a glob: the parser, or RE2 when it adds the translated expression,
        // which it reports with a negative index.
        if (!regex) error = "error parsing glob '" + glob + "': " + regex.error();
        else if (set->Add(*regex, &error) < 0) error = "error parsing glob '" + glob + "': " + error;
        if (!error.empty()) return std::unexpected(SearchError::invalid_regex("glob " + glob + ": " + error));
    }
    if (!set->Compile()) return std::unexpected(SearchError::invalid_regex("the globs could not be joined into one set"));
    return std::optional<GlobSet>(GlobSet(std::move(set)));
}

}  // namespace quellorn::search
