// Where ignore rules come from besides the folders' own files: the user's
// global git excludes file and a repository's info/exclude.
#pragma once

#include <optional>
#include <string>

namespace quellorn::fs {

// The global excludes file: core.excludesFile from $XDG_CONFIG_HOME/git/config
// or ~/.gitconfig (the latter wins, as in git), else $XDG_CONFIG_HOME/git/ignore
// (~/.config/git/ignore). Nothing when no home or config folder is known.
std::optional<std::string> global_excludes_path();

// The text of a small file, or nothing when it cannot be read.
std::optional<std::string> read_small_file(const std::string& path);
std::optional<std::string> read_small_file_at(int dir_fd, const char* name);

// The git folder that `dot_git` (a ".git" folder, or a ".git" file holding
// "gitdir: <path>") stands for; `dir` is the folder holding it.
std::optional<std::string> git_dir_of(const std::string& dir, int dir_fd);

}  // namespace quellorn::fs
