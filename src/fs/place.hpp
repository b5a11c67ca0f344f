// A place inside a hive root as the sandbox found it: the resolved path that
// answers and events carry, and the way to reach it from the root's open
// folder. Every file command acts through the descriptors a Place opens, never
// through its path text, so the place acted on is the place that was checked.
#pragma once

#include <expected>
#include <string>

#include "errors/fs_error.hpp"
#include "util/unique_fd.hpp"

namespace quellorn::fs {

using errors::FsError;

class Place {
public:
    // `root` is the root folder, open; `relative` the names below it ("" for the
    // root itself), none of them a link unless the last one was kept as asked;
    // `path` the resolved path text.
    Place(util::UniqueFd root, std::string relative, std::string path);

    const std::string& path() const { return path_; }
    // The names below the root, joined by "/"; "" for the root itself.
    const std::string& relative() const { return relative_; }
    // The root folder, open (O_PATH) for as long as the Place lives.
    int root_fd() const { return root_.get(); }
    bool is_root() const { return relative_.empty(); }
    // The last name, "." for the root itself: with open_folder() it names the
    // place in the *at calls.
    std::string name() const;

    // The folder holding the place (for the root, the root itself), opened
    // below the root with `flags`. The errno otherwise.
    [[nodiscard]] std::expected<util::UniqueFd, int> open_folder(int flags) const;
    // The place itself, opened below the root; a link there is refused (ELOOP).
    [[nodiscard]] std::expected<util::UniqueFd, int> open(int flags) const;

private:
    util::UniqueFd root_;
    std::string relative_;
    std::string path_;
};

// True for the errno of an open below a root that met a link or ".." on the
// way: the tree changed since the path was resolved.
bool met_link(int err);

// The errno of an open below a root as the file commands report it: path_escape
// when it met_link, everything else what from_io makes of it.
FsError from_open_error(int err);

}  // namespace quellorn::fs
