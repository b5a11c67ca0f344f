// Reading a file line by line for the in-process search. A line ends at "\n";
// the "\n" and one "\r" before it are not part of it; the last line need not
// end with "\n". Memory stays bounded whatever the file holds: of a line longer
// than kMaxLineBytes only its first kMaxLineBytes (up to a character's start)
// are kept, the rest is read past and only checked to be UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quellorn::search {

inline constexpr std::size_t kMaxLineBytes = 1 << 20;

class LineReader {
public:
    // `buffer` is the reader's room, lent for its lifetime and sized by it; a
    // search passes the same one from file to file instead of setting up a
    // megabyte for each.
    LineReader(int fd, std::vector<char>& buffer);

    struct Line {
        std::string_view text;  // valid until the next call
        bool utf8 = true;       // the whole line (also what was read past) is UTF-8
    };
    enum class Status { Line, End, Failed };

    Status next(Line& line);

    // The complete lines already read and not yet handed out (each ends with
    // "\n"), for a caller that can pass over many at once; skip() hands out the
    // first `bytes` of them.
    std::string_view buffered_lines() const;
    void skip(std::size_t bytes);

private:
    bool fill();  // false at the end of the file or on a read failure (failed_ says which)
    Status long_line(Line& line);

    int fd_;
    std::vector<char>& buffer_;
    std::size_t begin_ = 0, end_ = 0;
    bool eof_ = false;
    bool failed_ = false;
    std::string long_line_;
};

}  // namespace quellorn::search
