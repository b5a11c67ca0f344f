/*
 * Cuts the bytes of a descriptor into lines inside a lent buffer. The bytes from begin_ to end_
 * are read but not yet handed out: next takes a line from them and calls fill when no line break
 * is there, and long_line takes over once kMaxLineBytes are pending without one. buffered_lines
 * and skip work on the same window, so a caller can mix them with next. Since fill moves the
 * pending bytes to the front, views into the buffer do not outlast it.
 */
#include "search/line_reader.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/utf8.hpp"

namespace quellorn::search {
namespace {

constexpr std::size_t kReadBytes = 256 * 1024;

std::string_view without_terminator(std::string_view line) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

// Where a sequence that `text` cuts off at its end begins (text.size() when none
// is cut off): at most three bytes from the end.
std::size_t cut_off_sequence_start(std::string_view text) {
    // For a text ending in the bytes E2 82, the second step back finds E2, which announces three
    // bytes where two stand, so the answer is size minus 2.
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? text.size() - back : text.size();
    }
    return text.size();
}

}  // namespace

LineReader::LineReader(int fd, std::vector<char>& buffer) : fd_(fd), buffer_(buffer) {
    // The room beyond kMaxLineBytes guarantees that fill can read something: a read of zero bytes
    // would return 0 and pass for the end of the file.
    if (buffer_.size() < kMaxLineBytes + kReadBytes) buffer_.resize(kMaxLineBytes + kReadBytes);
}

bool LineReader::fill() {
    if (eof_ || failed_) return false;
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    while (true) {
        const ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (n > 0) {
            end_ += static_cast<std::size_t>(n);
            return true;
        }
        if (n == 0) {
            eof_ = true;
            return false;
        }
        if (errno == EINTR) continue;
        failed_ = true;
        return false;
    }
}

std::string_view LineReader::buffered_lines() const {
    std::string_view pending(buffer_.data() + begin_, end_ - begin_);
    const std::size_t last = pending.rfind('\n');
    return last == std::string_view::npos ? std::string_view() : pending.substr(0, last + 1);
}

// The count must end just after a "\n" of buffered_lines, or the next line would start in the
// middle of one.
void LineReader::skip(std::size_t bytes) { begin_ += bytes; }

LineReader::Status LineReader::next(Line& line) {
    while (true) {
        std::string_view pending(buffer_.data() + begin_, end_ - begin_);
        const std::size_t newline = pending.find('\n');
        if (newline != std::string_view::npos) {
            std::string_view text = without_terminator(pending.substr(0, newline));
            begin_ += newline + 1;
            line = {text, util::is_valid_utf8(text)};
            return Status::Line;
        }
        if (pending.size() >= kMaxLineBytes) return long_line(line);
        if (!fill()) {
            if (failed_) return Status::Failed;
            // What is left without a "\n" is the last line; the call after it finds nothing
            // pending and answers End.
            if (begin_ == end_) return Status::End;
            std::string_view last(buffer_.data() + begin_, end_ - begin_);
            begin_ = end_;
            line = {without_terminator(last), util::is_valid_utf8(last)};
            return Status::Line;
        }
    }
}

LineReader::Status LineReader::long_line(Line& line) {
    std::string_view kept(buffer_.data() + begin_, kMaxLineBytes);
    const std::size_t boundary = cut_off_sequence_start(kept);
    long_line_.assign(kept.substr(0, boundary));
    bool utf8 = util::is_valid_utf8(long_line_);
    // Bytes of a character cut off at the limit stay pending, so the loop below checks them
    // together with their remainder.
    begin_ += boundary;
    // Read past the rest of the line; a sequence split between two reads is
    // checked whole on the next round.
    while (true) {
        std::string_view pending(buffer_.data() + begin_, end_ - begin_);
        const std::size_t newline = pending.find('\n');
        std::string_view part = newline == std::string_view::npos ? pending : pending.substr(0, newline);
        // Before a "\n" everything is checked, as no later byte can complete a sequence there.
        const std::size_t checked = newline == std::string_view::npos ? cut_off_sequence_start(part) : part.size();
        if (utf8 && !util::is_valid_utf8(part.substr(0, checked))) utf8 = false;
        if (newline != std::string_view::npos) {
            begin_ += newline + 1;
            break;
        }
        begin_ += checked;
        if (!fill()) {
            if (failed_) return Status::Failed;
            if (utf8 && begin_ != end_) utf8 = false;  // the file ends inside a sequence
            begin_ = end_;
            break;
        }
    }
    line = {std::string_view(long_line_), utf8};
    return Status::Line;
}

}  // namespace quellorn::search
