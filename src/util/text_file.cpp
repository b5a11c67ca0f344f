/*
 * Reads a file to its end in blocks, then checks the collected bytes as a whole.
 */
#include "util/text_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/unique_fd.hpp"
#include "util/utf8.hpp"

namespace quellorn::util {

std::expected<std::string, std::string> read_utf8_file(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(std::string(std::strerror(errno)));
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A directory can be opened read-only, so it fails here, at the first read.
            return std::unexpected(std::string(std::strerror(errno)));
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    // Checked only now because a character may be split between two reads.
    if (!is_valid_utf8(text)) return std::unexpected(std::string("stream did not contain valid UTF-8"));
    return text;
}

}  // namespace quellorn::util
