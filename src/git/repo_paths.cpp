/*
 * Turns a path from the page into one relative to the work folder: an absolute path is first cut
 * down by whole names, then every result is searched for ".." and emptiness.
 */
#include "git/repo_paths.hpp"

#include "fs/path_rules.hpp"

namespace quellorn::git {

// With folder "/a/b", the path "/a/b/c/d" gives "c/d", while "/a/bc" gives none because "bc" is
// not the name "b".
std::optional<std::string> relative_below(std::string_view folder, std::string_view path) {
    const auto base = fs::split_components(folder);
    const auto names = fs::split_components(path);
    if (names.size() < base.size() || !std::equal(base.begin(), base.end(), names.begin())) return std::nullopt;
    std::string rest;
    for (std::size_t i = base.size(); i < names.size(); ++i) {
        if (!rest.empty()) rest += '/';
        rest += names[i];
    }
    return rest;
}

std::expected<std::string, GitError> repo_relative_path(std::string_view path, std::string_view workdir) {
    if (path.find('\0') != std::string_view::npos)
        return std::unexpected(GitError::invalid_argument("path contains a NUL character"));
    std::string rest(path);
    if (path.starts_with('/')) {
        auto below = relative_below(workdir, path);
        if (!below) return std::unexpected(GitError::path_escape());
        rest = std::move(*below);
    }
    std::size_t start = 0;
    // The end is clamped to the size, so the last name is examined too and the next start lies
    // past the end. "a/../b" is refused at its second name; "a..b" passes.
    while (start <= rest.size()) {
        const std::size_t end = std::min(rest.find('/', start), rest.size());
        if (std::string_view(rest).substr(start, end - start) == "..") return std::unexpected(GitError::path_escape());
        start = end + 1;
    }
    if (rest.empty()) return std::unexpected(GitError::invalid_argument("empty path"));
    return rest;
}

}  // namespace quellorn::git
