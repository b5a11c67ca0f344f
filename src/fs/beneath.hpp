// Opening places below an open folder without ever leaving it. Every name on
// the way must be a real folder: a link anywhere on the way or at the end, or a
// "..", refuses the open. A place whose text was checked is therefore the place
// acted on, whatever is renamed, swapped or linked meanwhile.
#pragma once

#include <sys/types.h>

#include <expected>
#include <string_view>

#include "util/unique_fd.hpp"

namespace quellorn::fs {

// Opens `relative` (names joined by "/"; "" or "." for the folder itself)
// below `dir_fd` with `flags` (O_CLOEXEC is added). The kernel resolves it in
// one step (openat2 with RESOLVE_BENEATH and no links at all); a kernel without
// openat2, or a lookup that keeps racing with renames elsewhere, gets the walk
// below. The errno otherwise: ELOOP when a link was met,
// EXDEV for a "..", ENOENT or ENOTDIR when a name on the way is missing or no
// folder. Creating (O_CREAT) is not offered: create with the *at calls in the
// folder opened here.
[[nodiscard]] std::expected<util::UniqueFd, int> open_beneath(int dir_fd, std::string_view relative, int flags);

// The same, one name at a time with O_NOFOLLOW: each folder on the way is
// opened from the one before it, so nothing can redirect the walk.
[[nodiscard]] std::expected<util::UniqueFd, int> open_beneath_by_walk(int dir_fd, std::string_view relative, int flags);

// Opens the folder `relative` below `dir_fd` (O_PATH), creating each missing
// folder on the way with `mode`, one name at a time, each opened from the one
// before it without following links. The errno otherwise: ELOOP when a name on
// the way is a link, ENOTDIR when it is something else.
[[nodiscard]]
std::expected<util::UniqueFd, int> make_folders_beneath(int dir_fd, std::string_view relative, mode_t mode);

// Opens an absolute path none of whose names is a link (a canonical path), as
// open_beneath does below "/".
[[nodiscard]] std::expected<util::UniqueFd, int> open_without_links(std::string_view absolute, int flags);

}  // namespace quellorn::fs
