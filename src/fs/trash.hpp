// Moving entries to the desktop's trash (the freedesktop.org trash layout:
// files/ and info/*.trashinfo), from where a file manager can restore them.
#pragma once

#include <expected>
#include <string>

namespace quellorn::fs {

// Moves the entry `name` of the open folder `dir_fd` (a link itself, never its
// target) into the trash of its file system: the home trash
// ($XDG_DATA_HOME/Trash) when it lives on the same file system, else the top
// folder's .Trash/$uid or .Trash-$uid. Writes the matching
// info/<name>.trashinfo, which records `path` as the place it came from (its
// last name is the name in the trash). Nothing is ever copied or deleted
// outright; the reason in words otherwise.
[[nodiscard]]
std::expected<void, std::string> move_to_trash_at(int dir_fd, const std::string& name, const std::string& path);

// The same for the entry at `path`, whose folder is opened without following
// any link: it must be in canonical form, as the sandbox resolves entries.
[[nodiscard]] std::expected<void, std::string> move_to_trash(const std::string& path);

// The trash folder that move_to_trash uses for items on the home file system.
std::string home_trash_dir();

// `path` with every byte but letters, digits, "-_.~" and "/" written as %XX,
// as the Path line of a .trashinfo file holds it.
std::string percent_encode_path(std::string_view path);

}  // namespace quellorn::fs
