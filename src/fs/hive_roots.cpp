/*
 * Keeps the canonical hive roots by id and checks paths against them. A path is trimmed, turned
 * into a list of names by candidates, canonicalised as far as it exists by resolve_candidate, and
 * only then compared with the roots, so that a link leading out is seen for what it is. The locate
 * functions go on to open the root that holds the result. mutex_ guards roots_; the private
 * helpers that read the map take no lock themselves and need the caller to hold it.
 */
#include "fs/hive_roots.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>
#include <optional>

#include "fs/beneath.hpp"
#include "fs/io_error.hpp"
#include "fs/path_rules.hpp"
#include "util/text.hpp"

namespace quellorn::fs {
namespace {

// The resolved path of one candidate: the candidate canonicalised, or its
// nearest existing ancestor canonicalised with the missing names appended as
// typed. Nothing when the walk reaches a ".." (its parent is not the textual
// parent) or runs out of names.
std::optional<std::string> resolve_candidate(Components names) {
    Components set_aside;
    while (true) {
        if (auto canonical = canonicalize(names)) {
            std::string resolved = std::move(*canonical);
            // Names were set aside from the end of the path, so they go back in reverse. If only
            // "/h" exists, "/h/new/a.txt" sets aside "a.txt" and then "new", and "/h" gets "new"
            // back first.
            for (auto it = set_aside.rbegin(); it != set_aside.rend(); ++it) resolved = join_path(resolved, *it);
            return resolved;
        }
        if (names.empty() || names.back() == "..") return std::nullopt;
        set_aside.push_back(std::move(names.back()));
        names.pop_back();
    }
}

// `path` below the root `root` that holds it, with the root opened.
std::expected<Place, FsError> place_below(const std::string& root, std::string path) {
    auto root_fd = open_without_links(root, O_PATH | O_DIRECTORY);
    if (!root_fd) return std::unexpected(from_open_error(root_fd.error()));
    std::string relative;
    // root must hold path, or the cut would fall in the wrong place: root "/h" and path "/h/a/b"
    // give the relative path "a/b".
    for (const auto& name : split_components(std::string_view(path).substr(root.size()))) {
        if (!relative.empty()) relative += '/';
        relative += name;
    }
    return Place(std::move(*root_fd), std::move(relative), std::move(path));
}

}  // namespace

std::string ResolvedEntry::path() const { return join_path(folder, name); }

std::expected<std::string, FsError> HiveRoots::register_root(std::string hive_id, std::string_view root) {
    std::string text(root);
    // The system calls take C strings and would stop at the NUL, registering a different folder.
    if (text.find('\0') != std::string::npos) return std::unexpected(from_io(EINVAL));
    if (!text.empty() && text.front() != '/') {
        char cwd[PATH_MAX];
        if (::getcwd(cwd, sizeof cwd) == nullptr) return std::unexpected(from_io(errno));
        text = join_path(cwd, text);
    }
    // An empty text names nothing (realpath would read it as an error anyway).
    if (text.empty()) return std::unexpected(FsError::not_found());
    auto canonical = canonicalize(split_components(text));
    if (!canonical) return std::unexpected(from_io(canonical.error()));
    struct stat st {};
    if (::stat(canonical->c_str(), &st) != 0) return std::unexpected(from_io(errno));
    if (!S_ISDIR(st.st_mode)) return std::unexpected(FsError::io("not a directory"));
    // Every path on the machine would be inside such a root.
    if (*canonical == "/") return std::unexpected(FsError::io("the file system root cannot be a hive root"));

    // Locked only now, so that lookups do not wait for the disk work above.
    std::unique_lock lock(mutex_);
    roots_.insert_or_assign(std::move(hive_id), *canonical);
    return *canonical;
}

void HiveRoots::unregister(std::string_view hive_id) {
    std::unique_lock lock(mutex_);
    // An unknown id is ignored.
    if (auto it = roots_.find(std::string(hive_id)); it != roots_.end()) roots_.erase(it);
}

std::size_t HiveRoots::size() const {
    std::shared_lock lock(mutex_);
    return roots_.size();
}

bool HiveRoots::inside_any_root(std::string_view path) const {
    for (const auto& [id, root] : roots_)
        if (is_within(root, path)) return true;
    return false;
}

// Turns the request into absolute name lists, not yet checked against the roots. trimmed must not
// be empty, since front() is read; the public callers answer empty_path before they get here.
std::expected<std::vector<Components>, FsError> HiveRoots::candidates(std::string_view trimmed) const {
    if (trimmed.find('\0') != std::string_view::npos) return std::unexpected(FsError::io("path contains a NUL character"));
    if (roots_.empty()) return std::unexpected(FsError::no_hive_root());
    std::vector<Components> out;
    if (trimmed.front() == '/') {
        // Any ".." is left in place, for resolve_candidate or fold_dot_dot to deal with.
        out.push_back(split_components(trimmed));
        return out;
    }
    if (roots_.size() > 1) return std::unexpected(FsError::path_escape());
    const std::string& root = roots_.begin()->second;
    Components joined = split_components(root);
    for (auto& name : split_components(trimmed)) {
        if (name == "..") {
            // Climbing above the root is allowed here and refused later: with root "/h/r", "../x"
            // becomes "/h/x", which inside_any_root rejects unless another step leads back in.
            if (!joined.empty()) joined.pop_back();
        } else {
            joined.push_back(std::move(name));
        }
    }
    out.push_back(std::move(joined));
    return out;
}

std::expected<std::string, FsError> HiveRoots::resolve_locked(std::string_view trimmed) const {
    auto list = candidates(trimmed);
    if (!list) return std::unexpected(list.error());
    for (auto& names : *list) {
        auto resolved = resolve_candidate(std::move(names));
        // The canonical text is tested, not the typed one. A path that cannot be resolved and one
        // that lies outside both end as path_escape.
        if (resolved && inside_any_root(*resolved)) return std::move(*resolved);
    }
    return std::unexpected(FsError::path_escape());
}

std::expected<ResolvedEntry, FsError> HiveRoots::resolve_entry_locked(std::string_view trimmed) const {
    auto list = candidates(trimmed);
    if (!list) return std::unexpected(list.error());
    for (auto& names : *list) {
        Components folded = fold_dot_dot(names);
        if (folded.empty()) continue;  // "/" names no entry
        std::string name = std::move(folded.back());
        folded.pop_back();
        // Only the folder is canonicalised. If "/h/l" links to "/etc/x" and the root is "/h",
        // resolve_locked refuses it, while here the entry is "l" in "/h" and is accepted.
        auto folder = resolve_candidate(std::move(folded));
        if (!folder) continue;
        ResolvedEntry entry{std::move(*folder), std::move(name)};
        if (inside_any_root(entry.path())) return entry;
    }
    return std::unexpected(FsError::path_escape());
}

std::expected<std::string, FsError> HiveRoots::resolve(std::string_view path) const {
    std::string_view trimmed = util::trim(path);
    if (trimmed.empty()) return std::unexpected(FsError::empty_path());
    // Held through the whole resolution, so the roots cannot change between the steps; other
    // lookups may run alongside.
    std::shared_lock lock(mutex_);
    return resolve_locked(trimmed);
}

std::expected<ResolvedEntry, FsError> HiveRoots::resolve_entry(std::string_view path) const {
    std::string_view trimmed = util::trim(path);
    if (trimmed.empty()) return std::unexpected(FsError::empty_path());
    std::shared_lock lock(mutex_);
    return resolve_entry_locked(trimmed);
}

std::string HiveRoots::root_holding(std::string_view path) const {
    std::string found;
    for (const auto& [id, root] : roots_)
        if (root.size() > found.size() && is_within(root, path)) found = root;
    return found;
}

std::expected<Place, FsError> HiveRoots::locate_as(std::string_view path, bool keep_last_name) const {
    std::string_view trimmed = util::trim(path);
    if (trimmed.empty()) return std::unexpected(FsError::empty_path());
    std::string root;
    std::string resolved;
    {
        // One lock covers both the check and the choice of root. If it were released in between,
        // the root could be unregistered and root_holding would answer an empty string. The
        // _locked forms are used because a thread must not lock a shared_mutex it already holds.
        std::shared_lock lock(mutex_);
        if (keep_last_name) {
            auto entry = resolve_entry_locked(trimmed);
            if (!entry) return std::unexpected(entry.error());
            resolved = entry->path();
        } else {
            auto found = resolve_locked(trimmed);
            if (!found) return std::unexpected(found.error());
            resolved = std::move(*found);
        }
        root = root_holding(resolved);
    }
    // Opened after the lock is released; root is a copy, so a change to the map cannot affect it.
    return place_below(root, std::move(resolved));
}

std::expected<Place, FsError> HiveRoots::locate(std::string_view path) const { return locate_as(path, false); }

std::expected<Place, FsError> HiveRoots::locate_entry(std::string_view path) const { return locate_as(path, true); }

bool HiveRoots::holds_root(std::string_view path) const {
    std::shared_lock lock(mutex_);
    // The arguments are the other way round than in inside_any_root: "/a" holds the root "/a/b",
    // though it lies outside it.
    for (const auto& [id, root] : roots_)
        if (is_within(path, root)) return true;
    return false;
}

}  // namespace quellorn::fs
