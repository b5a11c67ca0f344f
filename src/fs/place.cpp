/*
 * Turns a resolved place into descriptors by opening relative to the root's held one, either the
 * place or the folder around it. Callers pair open_folder with name() and hand a failed open's
 * errno to from_open_error.
 */
#include "fs/place.hpp"

#include <cerrno>

#include "fs/beneath.hpp"
#include "fs/io_error.hpp"
#include "fs/path_rules.hpp"

namespace quellorn::fs {

Place::Place(util::UniqueFd root, std::string relative, std::string path)
    : root_(std::move(root)), relative_(std::move(relative)), path_(std::move(path)) {}

std::string Place::name() const {
    if (is_root()) return ".";
    return std::string(file_name_of(relative_));
}

std::expected<util::UniqueFd, int> Place::open_folder(int flags) const {
    if (is_root()) return open_beneath(root_.get(), "", flags);
    // For "a/b/c" this opens "a/b"; for "a" there is no slash, and the empty path stands for the
    // root.
    const std::size_t slash = relative_.rfind('/');
    return open_beneath(root_.get(), slash == std::string::npos ? std::string_view{} : std::string_view(relative_).substr(0, slash),
                        flags);
}

std::expected<util::UniqueFd, int> Place::open(int flags) const { return open_beneath(root_.get(), relative_, flags); }

bool met_link(int err) { return err == ELOOP || err == EXDEV; }

FsError from_open_error(int err) {
    if (met_link(err)) return FsError::path_escape();
    return from_io(err);
}

}  // namespace quellorn::fs
