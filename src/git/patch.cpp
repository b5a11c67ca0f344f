#include "git/patch.hpp"

#include <array>

#include "git/git_errors.hpp"
#include "git/git_text.hpp"

namespace quellorn::git {
namespace {

bool starts_with_any(std::string_view body, std::initializer_list<std::string_view> prefixes) {
    for (auto p : prefixes)
        if (body.starts_with(p)) return true;
    return false;
}

std::string reverse_hunk_header(std::string_view body) {
    const std::size_t close = body.find("@@", 2);
    if (close == std::string_view::npos) return std::string(body);
    const auto ranges = split_words(body.substr(2, close - 2));
    if (ranges.size() < 2 || !ranges[0].starts_with('-') || !ranges[1].starts_with('+')) return std::string(body);
    std::string out = "@@ -";
    out += ranges[1].substr(1);
    out += " +";
    out += ranges[0].substr(1);
    out += " @@";
    out += body.substr(close + 2);
    return out;
}

std::string reverse_line(std::string_view body) {
    if (starts_with_any(body, {"--- ", "+++ "})) return std::string(body);
    if (body.starts_with("@@")) return reverse_hunk_header(body);
    if (starts_with_any(body, {"diff ", "index ", "similarity ", "rename ", "copy ", "new file mode",
                               "deleted file mode", "old mode", "new mode", "Binary files", "\\ No newline"}))
        return std::string(body);
    if (body.starts_with('-')) return "+" + std::string(body.substr(1));
    if (body.starts_with('+')) return "-" + std::string(body.substr(1));
    return std::string(body);
}

}  // namespace

std::string reverse_patch(std::string_view patch) {
    std::string out;
    out.reserve(patch.size());
    std::size_t start = 0;
    while (start < patch.size()) {
        std::size_t end = patch.find('\n', start);
        end = end == std::string_view::npos ? patch.size() : end + 1;
        std::string_view line = patch.substr(start, end - start);
        std::string_view ending;
        if (line.ends_with("\r\n")) ending = "\r\n";
        else if (line.ends_with('\n')) ending = "\n";
        out += reverse_line(line.substr(0, line.size() - ending.size()));
        out += ending;
        start = end;
    }
    return out;
}

std::expected<void, GitError> apply_patch(git_repository* repo, std::string_view patch, bool reverse, bool cached) {
    const std::string text = reverse ? reverse_patch(patch) : std::string(patch);
    git_diff* raw = nullptr;
    if (int rc = git_diff_from_buffer(&raw, text.data(), text.size()); rc < 0) return std::unexpected(last_error(rc));
    DiffPtr diff(raw);
    const git_apply_location_t location = cached ? GIT_APPLY_LOCATION_INDEX : GIT_APPLY_LOCATION_WORKDIR;
    if (int rc = git_apply(repo, diff.get(), location, nullptr); rc < 0) return std::unexpected(last_error(rc));
    return {};
}

}  // namespace quellorn::git
