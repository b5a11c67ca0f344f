/*
 * Resolves a program name to a path by testing candidates in order and returning the first that
 * passes. The process-wide variant only supplies the search path; the test is the same for both.
 */
#include "pty/executable_lookup.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace quellorn::pty {

bool is_executable_file(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    // AT_EACCESS asks with the effective user and group, which exec goes by, instead of the real
    // ones.
    return ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

std::optional<std::string> find_executable(std::string_view name, std::string_view search_path) {
    if (name.empty()) return std::nullopt;
    if (name.find('/') != std::string_view::npos) {
        std::string path(name);
        if (is_executable_file(path)) return path;
        return std::nullopt;
    }
    std::size_t start = 0;
    // For "/bin:/usr/bin" (13 characters) the pieces end at 4 and 13; start then becomes 14 and
    // the loop stops.
    while (start <= search_path.size()) {
        std::size_t end = search_path.find(':', start);
        if (end == std::string_view::npos) end = search_path.size();
        const std::string_view folder = search_path.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder.front() != '/') continue;
        std::string candidate(folder);
        if (candidate.back() != '/') candidate += '/';
        candidate += name;
        if (is_executable_file(candidate)) return candidate;
    }
    return std::nullopt;
}

std::string process_search_path() {
    if (const char* path = std::getenv("PATH")) return path;
    const std::size_t length = ::confstr(_CS_PATH, nullptr, 0);
    if (length == 0) return "/bin:/usr/bin";
    std::string path(length, '\0');
    ::confstr(_CS_PATH, path.data(), length);
    // confstr counts the terminating null in its length, so the last character is cut off.
    path.resize(length - 1);
    return path;
}

std::optional<std::string> find_executable_on_path(std::string_view name) {
    return find_executable(name, process_search_path());
}

}  // namespace quellorn::pty
