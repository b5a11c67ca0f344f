#include "search/file_search.hpp"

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

class FileSearch {
public:
    FileSearch(FallbackRun& run, const std::string& file) : run_(run), file_(file) {}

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
        std::vector<MatchSpan> matches = kept_matches(run_.regex, line, count_chars(cut));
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
    const std::string& file_;
    std::uint64_t line_number_ = 0;
    std::uint32_t file_hits_ = 0;
    std::deque<std::string> before_;
    std::optional<HeldHit> held_;
};

}  // namespace

bool FallbackRun::emit(const SearchHit& hit) {
    emit_rg_hit(app_, opts.id(), hit);
    ++emitted_;
    if (emitted_ < MAX_SEARCH_HITS) return true;
    stop_ = Stop::Truncated;
    return false;
}

bool FallbackRun::cancel_seen() {
    if (stop_ == Stop::No && cancelled_.load(std::memory_order_relaxed)) stop_ = Stop::Cancelled;
    return stop_ == Stop::Cancelled;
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

void search_file(FallbackRun& run, int fd, const std::string& file) {
    if (run.opts.max_results && *run.opts.max_results == 0) return;  // no line may be taken from any file
    LineReader reader(fd);
    FileSearch search(run, file);
    LineReader::Line line;
    while (reader.next(line) == LineReader::Status::Line) {
        if (run.cancel_seen()) {
            search.drop_held();
            return;
        }
        if (!line.utf8) break;  // a binary file, or another encoding: read no further
        if (search.on_line(line.text) == FileSearch::Next::LeaveFile) break;
    }
    if (!run.stopped()) search.at_end();
}

}  // namespace quellorn::search
