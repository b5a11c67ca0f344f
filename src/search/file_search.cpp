#include "search/file_search.hpp"

#include <algorithm>
#include <deque>
#include <optional>

#include "search/line_reader.hpp"
#include "search/search_events.hpp"
#include "util/utf8.hpp"

namespace quellorn::search {
namespace {

// Counts characters up to increasing byte offsets of one text.
class CharCounter {
public:
    explicit CharCounter(std::string_view text) : text_(text) {}
    std::uint64_t at(std::size_t byte) {
        if (byte > text_.size()) byte = text_.size();
        for (; pos_ < byte; ++pos_) chars_ += (static_cast<unsigned char>(text_[pos_]) & 0xC0) != 0x80 ? 1 : 0;
        return chars_;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::uint64_t chars_ = 0;
};

std::uint64_t count_chars(std::string_view text) { return CharCounter(text).at(text.size()); }

// The byte after the character that starts at `pos`.
std::size_t next_char(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return pos + 1;
    const std::size_t n = util::utf8_sequence_length(text.substr(pos));
    return pos + (n == 0 ? 1 : n);
}

struct HeldHit {
    SearchHit hit;
    std::uint32_t wanted_after = 0;
};

// The last `count` whole lines of `lines` (which ends with "\n"), oldest
// first, each without its "\n" and one "\r" before it.
std::vector<std::string_view> last_lines(std::string_view lines, std::size_t count) {
    std::vector<std::string_view> last;
    std::size_t end = lines.size();  // just past the "\n" of the line looked at
    while (end > 0 && last.size() < count) {
        const std::string_view before = lines.substr(0, end - 1);
        const std::size_t newline = before.rfind('\n');
        const std::size_t start = newline == std::string_view::npos ? 0 : newline + 1;
        std::string_view line = before.substr(start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        last.push_back(line);
        end = start;
    }
    return {last.rbegin(), last.rend()};
}

class FileSearch {
public:
    FileSearch(FallbackRun& run, const RE2& regex, const std::string& file) : run_(run), regex_(regex), file_(file) {}

    // True while a held hit still collects after-context: lines go one by one.
    bool collects_after_context() const { return held_ && held_->wanted_after > 0; }

    // Whole lines (each ending in "\n") known to hold no match: counted, a held
    // hit that wants nothing more goes out, the last of them become
    // before-context. False when the search has reached its cap.
    bool pass_over(std::string_view lines) {
        line_number_ += static_cast<std::uint64_t>(std::count(lines.begin(), lines.end(), '\n'));
        if (held_ && !release_held()) return false;
        const std::uint32_t keep = run_.opts.context_before;
        if (keep > 0) {
            for (std::string_view line : last_lines(lines, keep)) before_.emplace_back(cut_to_chars(line, MAX_HIT_TEXT_CHARS));
            while (before_.size() > keep) before_.pop_front();
        }
        return true;
    }

    enum class Next { Line, LeaveFile };

    // One line read (without its ending).
    Next on_line(std::string_view line) {
        ++line_number_;
        const std::string_view cut = cut_to_chars(line, MAX_HIT_TEXT_CHARS);
        // Before the line is tested: a matching line can be the previous hit's after-context.
        if (held_ && held_->wanted_after > 0) {
            held_->hit.context_after.emplace_back(cut);
            --held_->wanted_after;
        }
        std::vector<MatchSpan> matches = kept_matches(regex_, line, count_chars(cut));
        if (!matches.empty()) {
            if (held_ && !release_held()) return Next::LeaveFile;
            hold(cut, std::move(matches));
            ++file_hits_;
            const auto& limit = run_.opts.max_results;
            if (limit && file_hits_ >= *limit) {
                release_held();
                return Next::LeaveFile;
            }
        } else if (held_ && held_->wanted_after == 0) {
            if (!release_held()) return Next::LeaveFile;
        }
        const std::uint32_t keep = run_.opts.context_before;
        if (keep > 0) {
            before_.emplace_back(cut);
            while (before_.size() > keep) before_.pop_front();
        }
        return Next::Line;
    }

    // The end of the file, or of reading it.
    void at_end() {
        if (held_) release_held();
    }

    // A cancel: the hit held back is dropped.
    void drop_held() { held_.reset(); }

private:
    void hold(std::string_view cut, std::vector<MatchSpan> matches) {
        HeldHit held;
        held.hit.file = file_;
        held.hit.line = line_number_;
        held.hit.column = matches.front().start + 1;
        held.hit.text.assign(cut);
        held.hit.matches = std::move(matches);
        held.hit.context_before.assign(before_.begin(), before_.end());
        held.wanted_after = run_.opts.context_after;
        held_ = std::move(held);
    }

    // Sends the held hit; false when the search has reached its cap.
    bool release_held() {
        HeldHit held = std::move(*held_);
        held_.reset();
        return run_.emit(held.hit);
    }

    FallbackRun& run_;
    const RE2& regex_;
    const std::string& file_;
    std::uint64_t line_number_ = 0;
    std::uint32_t file_hits_ = 0;
    std::deque<std::string> before_;
    std::optional<HeldHit> held_;
};

}  // namespace

void FallbackRun::stop(Stop why) {
    Stop running = Stop::No;
    stop_.compare_exchange_strong(running, why);
}

bool FallbackRun::emit(const SearchHit& hit) {
    std::lock_guard lock(emit_mutex_);
    // Under the lock: once a cancel has been seen, no thread sends another hit.
    if (cancel_seen() || stopped()) return false;
    emit_rg_hit(app_, opts.id(), hit);
    ++emitted_;
    if (emitted_ < MAX_SEARCH_HITS) return true;
    stop(Stop::Truncated);
    return false;
}

bool FallbackRun::cancel_seen() {
    if (cancelled_.load(std::memory_order_relaxed)) stop(Stop::Cancelled);
    return stop_.load() == Stop::Cancelled;
}

std::uint64_t FallbackRun::emitted() const {
    std::lock_guard lock(emit_mutex_);
    return emitted_;
}

bool matches_stay_within_lines(const RgOpts& opts) {
    if (!opts.regex) return true;  // a quoted text asserts nothing about where it stands
    const std::string& p = opts.pattern;
    return p.find_first_of("^$") == std::string::npos && p.find("\\A") == std::string::npos &&
           p.find("\\z") == std::string::npos;
}

std::vector<MatchSpan> kept_matches(const RE2& regex, std::string_view line, std::uint64_t cut_chars) {
    std::vector<MatchSpan> kept;
    if (cut_chars == 0) return kept;  // no match can start inside an empty cut text
    CharCounter chars(line);
    std::size_t from = 0;
    std::optional<std::size_t> last_end;
    while (from <= line.size()) {
        re2::StringPiece found;
        if (!regex.Match(line, from, line.size(), RE2::UNANCHORED, &found, 1)) break;
        const std::size_t start = static_cast<std::size_t>(found.data() - line.data());
        const std::size_t end = start + found.size();
        if (start == end) {
            from = next_char(line, end);
            if (last_end && *last_end == end) continue;
        } else {
            from = end;
        }
        last_end = end;
        const std::uint64_t first = chars.at(start);
        if (first >= cut_chars) break;  // later matches start later still
        kept.push_back(MatchSpan{first, std::min(chars.at(end), cut_chars)});
    }
    return kept;
}

namespace {

// How many bytes of whole lines at the front of `lines` (each ending in "\n")
// can be passed over: the expression finds nothing in them, and they are UTF-8.
std::size_t passable_lines(const RE2& regex, std::string_view lines) {
    std::size_t end = lines.size();
    re2::StringPiece found;
    if (regex.Match(lines, 0, lines.size(), RE2::UNANCHORED, &found, 1))
        end = static_cast<std::size_t>(found.data() - lines.data());
    end = util::valid_utf8_prefix(lines.substr(0, end));
    if (end == 0) return 0;
    const std::size_t newline = lines.rfind('\n', end - 1);
    return newline == std::string_view::npos ? 0 : newline + 1;
}

}  // namespace

void search_file(FallbackRun& run, FileSearcher& searcher, int fd, const std::string& file) {
    if (run.opts.max_results && *run.opts.max_results == 0) return;  // no line may be taken from any file
    LineReader reader(fd, searcher.buffer);
    FileSearch search(run, *searcher.regex, file);
    LineReader::Line line;
    while (true) {
        if (run.cancel_seen() || run.stopped()) {
            search.drop_held();
            return;
        }
        if (searcher.pass_many_lines && !search.collects_after_context()) {
            const std::string_view lines = reader.buffered_lines();
            if (const std::size_t pass = passable_lines(*searcher.regex, lines); pass > 0) {
                if (!search.pass_over(lines.substr(0, pass))) return;
                reader.skip(pass);
                continue;
            }
        }
        if (reader.next(line) != LineReader::Status::Line) break;
        if (!line.utf8) break;  // a binary file, or another encoding: read no further
        if (search.on_line(line.text) == FileSearch::Next::LeaveFile) break;
    }
    if (!run.stopped()) search.at_end();
}

}  // namespace quellorn::search
