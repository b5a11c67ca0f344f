// The clone command's steps around libgit2: the folder name from the URL, the
// destination inside the user's home (never in a folder that holds keys,
// configuration or programs), a destination folder of its own, and its
// removal when the clone fails.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "errors/git_clone_error.hpp"
#include "git/clone_repo.hpp"
#include "git/clone_url.hpp"

namespace quellorn::commands {

using errors::GitCloneError;

// $HOME/Quellorn/projects as text; none without a home folder. Creates nothing.
std::optional<std::string> default_clone_root_dir();

// The folder clones land in: the default root (created when missing) when
// `dest_root` is absent or blank, else the canonical form of `dest_root`,
// which must lie inside `home` and outside the denied folders.
[[nodiscard]]
std::expected<std::string, GitCloneError> resolve_clone_destination(const std::optional<std::string>& dest_root,
                                                                    const std::optional<std::string>& home);

// A clone ready to run: its address and the empty folder created for it.
struct PreparedClone {
    git::CloneAddress address;
    std::string dest;
};

// Every check before the transfer, in the order the errors are reported:
// invalid_url, no_home_dir, the root's rules, a destination that is denied or
// exists already. Then the root's missing folders and the destination folder
// itself are created; the destination is created here, not by libgit2, so a
// clone that fails removes only a folder it made.
[[nodiscard]]
std::expected<PreparedClone, GitCloneError> prepare_clone(std::string_view url,
                                                          const std::optional<std::string>& dest_root,
                                                          const std::optional<std::string>& home);

// The home folder of the running user, as prepare_clone takes it.
std::optional<std::string> home_folder();

// The transfer, on the calling thread: the destination's path, or the clone's
// error after the destination folder has been removed again.
[[nodiscard]]
std::expected<std::string, GitCloneError> run_clone(const PreparedClone& clone, const git::ProgressSink& progress);

}  // namespace quellorn::commands
