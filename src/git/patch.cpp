/*
 * Applies a unified diff to the index or the working folder, inverting its text first on request.
 * The inversion is purely textual: the patch is cut into lines, each line is rewritten by its
 * prefix, runs of changed lines are reordered where an end-of-file marker demands it, and the
 * pieces are joined again with their own endings. libgit2 then parses the result, and every path
 * in the parsed diff is checked between parsing and applying, so a refused path leaves index and
 * folder untouched.
 */
#include "git/patch.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "git/git_errors.hpp"
#include "git/git_text.hpp"
#include "git/hive_paths.hpp"
#include "git/staging.hpp"

namespace quellorn::git {
namespace {

bool starts_with_any(std::string_view body, std::initializer_list<std::string_view> prefixes) {
    for (auto p : prefixes)
        if (body.starts_with(p)) return true;
    return false;
}

// Swaps the two ranges and keeps the text after the closing "@@": "@@ -3,5 +3,6 @@ foo" splits
// into "-3,5" and "+3,6" and comes out as "@@ -3,6 +3,5 @@ foo". A header that does not have this
// shape is returned unchanged.
std::string reverse_hunk_header(std::string_view body) {
    // The search starts at 2 to step over the opening "@@", which would otherwise be found as the
    // closing one.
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
    // Only the first character is exchanged, so "-old" becomes "+old". Context lines begin with a
    // space, match none of the tests and fall through unchanged.
    if (body.starts_with('-')) return "+" + std::string(body.substr(1));
    if (body.starts_with('+')) return "-" + std::string(body.substr(1));
    return std::string(body);
}

}  // namespace

namespace {

// One line of the patch, split so that its text can be rewritten without touching the line break.
// The ending is a view of a string literal set in reverse_patch, so it stays valid when lines are
// moved about; it is empty for a last line without a break.
struct PatchLine {
    std::string body;
    std::string_view ending;
};

// The line counts of a hunk header ("@@ -3,5 +3,6 @@"): a range without a
// count stands for one line.
std::optional<std::pair<std::uint64_t, std::uint64_t>> hunk_counts(std::string_view header) {
    const std::size_t close = header.find("@@", 2);
    if (close == std::string_view::npos) return std::nullopt;
    const auto ranges = split_words(header.substr(2, close - 2));
    if (ranges.size() < 2 || !ranges[0].starts_with('-') || !ranges[1].starts_with('+')) return std::nullopt;
    // Reads the number after the comma: "-3,5" gives 5, "-3" gives 1, and "-3,x" gives none, which
    // makes the whole header unreadable.
    auto count = [](std::string_view range) -> std::optional<std::uint64_t> {
        const std::size_t comma = range.find(',');
        if (comma == std::string_view::npos) return 1;
        std::uint64_t n = 0;
        for (char c : range.substr(comma + 1)) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + static_cast<std::uint64_t>(c - '0');
        }
        return n;
    };
    auto old_count = count(ranges[0]);
    auto new_count = count(ranges[1]);
    if (!old_count || !new_count) return std::nullopt;
    return std::pair{*old_count, *new_count};
}

// libgit2 reads a "\ No newline at end of file" marker only once no old line
// is left, so a change whose removed lines now follow its added ones (as
// swapping the signs leaves them) would not parse. In each run of changed
// lines that holds a marker, the removed lines, each with its marker, are put
// before the added ones; the patch means the same.
void removed_lines_first(std::vector<PatchLine>& lines) {
    using Unit = std::vector<PatchLine>;  // a changed line and its marker, if any
    std::vector<PatchLine> out;
    out.reserve(lines.size());
    std::vector<Unit> run;
    bool run_has_marker = false;
    // Writes out the pending run and empties it. The partition is stable, so removed lines keep
    // their order among themselves, as do added ones. For example "+a", "-b", marker is held as
    // the units {+a} and {-b, marker} and leaves as "-b", marker, "+a". A run without a marker
    // keeps its order.
    auto flush = [&] {
        if (run_has_marker)
            std::stable_partition(run.begin(), run.end(), [](const Unit& u) { return u.front().body.starts_with('-'); });
        for (auto& unit : run)
            for (auto& line : unit) out.push_back(std::move(line));
        run.clear();
        run_has_marker = false;
    };
    for (std::size_t i = 0; i < lines.size();) {
        // The counts are taken before the next statement moves the header's text away. Lines
        // outside a hunk, and headers that cannot be read, are passed on in place.
        auto counts = lines[i].body.starts_with("@@") ? hunk_counts(lines[i].body) : std::nullopt;
        out.push_back(std::move(lines[i++]));
        if (!counts) continue;
        auto [old_left, new_left] = *counts;
        // The header's counts, not the prefixes, decide where the hunk ends; otherwise the "---
        // a/y" of a following file would be taken for a removed line. A marker is not counted, so
        // it is still accepted once both counts are 0: after "@@ -1 +1 @@", "-b" and "+a" use up
        // the counts, and a marker may still follow.
        while (i < lines.size() && (old_left > 0 || new_left > 0 || lines[i].body.starts_with('\\'))) {
            PatchLine& line = lines[i];
            if (line.body.starts_with('\\')) {
                // With no run pending, the marker belongs to a context line already written, so it
                // goes straight after it.
                if (run.empty()) {
                    out.push_back(std::move(line));
                } else {
                    run.back().push_back(std::move(line));
                    run_has_marker = true;
                }
            } else if (line.body.starts_with('-') || line.body.starts_with('+')) {
                (line.body.starts_with('-') ? old_left : new_left) -= 1;
                run.push_back(Unit{});
                run.back().push_back(std::move(line));
            } else {
                // A context line ends the run and counts on both sides. The flush has to come
                // before the line is written, or the changes would land behind it.
                flush();
                if (old_left > 0) --old_left;
                if (new_left > 0) --new_left;
                out.push_back(std::move(line));
            }
            ++i;
        }
        // Flushing here keeps a run from carrying over into the next hunk.
        flush();
    }
    lines = std::move(out);
}

}  // namespace

std::string reverse_patch(std::string_view patch) {
    std::vector<PatchLine> lines;
    std::size_t start = 0;
    while (start < patch.size()) {
        std::size_t end = patch.find('\n', start);
        // The line includes its "\n" for now; a last line without one reaches to the end of the
        // patch.
        end = end == std::string_view::npos ? patch.size() : end + 1;
        std::string_view line = patch.substr(start, end - start);
        std::string_view ending;
        // "\r\n" is tested first, since it also ends with "\n" and the "\r" would otherwise stay
        // in the body.
        if (line.ends_with("\r\n")) ending = "\r\n";
        else if (line.ends_with('\n')) ending = "\n";
        lines.push_back({reverse_line(line.substr(0, line.size() - ending.size())), ending});
        start = end;
    }
    removed_lines_first(lines);
    std::string out;
    out.reserve(patch.size());
    for (const auto& line : lines) {
        out += line.body;
        out += line.ending;
    }
    return out;
}

namespace {

// The files a parsed patch names, each checked where it would be applied.
std::expected<void, GitError> check_targets(git_repository* repo, const fs::HiveRoots& roots, git_diff* diff,
                                            bool cached) {
    auto workdir = work_folder(repo);
    if (!workdir) return std::unexpected(workdir.error());
    const std::size_t deltas = git_diff_num_deltas(diff);
    for (std::size_t i = 0; i < deltas; ++i) {
        const git_diff_delta* delta = git_diff_get_delta(diff, i);
        // Both sides are checked because a rename names two different files, and either could lie
        // outside the roots.
        for (const git_diff_file* file : {&delta->old_file, &delta->new_file}) {
            if (file->path == nullptr) continue;
            const std::string_view path(file->path);
            // libgit2 joins a patch's path to the work folder as it stands.
            if (path.starts_with('/')) return std::unexpected(GitError::path_escape());
            auto checked = hive_path(roots, *workdir, path);
            if (!checked) return std::unexpected(checked.error());
            // Applying to the index writes no file in the working folder, so links there do not
            // matter; the hive check above still holds.
            if (cached) continue;
            if (auto direct = not_beyond_a_link(*workdir, checked->relative); !direct)
                return std::unexpected(direct.error());
        }
    }
    return {};
}

}  // namespace

std::expected<void, GitError> apply_patch(git_repository* repo, const fs::HiveRoots& roots, std::string_view patch,
                                          bool reverse, bool cached) {
    const std::string text = reverse ? reverse_patch(patch) : std::string(patch);
    git_diff* raw = nullptr;
    if (int rc = git_diff_from_buffer(&raw, text.data(), text.size()); rc < 0) return std::unexpected(last_error(rc));
    DiffPtr diff(raw);
    if (auto targets = check_targets(repo, roots, diff.get(), cached); !targets) return targets;
    const git_apply_location_t location = cached ? GIT_APPLY_LOCATION_INDEX : GIT_APPLY_LOCATION_WORKDIR;
    if (int rc = git_apply(repo, diff.get(), location, nullptr); rc < 0) return std::unexpected(last_error(rc));
    return {};
}

}  // namespace quellorn::git
