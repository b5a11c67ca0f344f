// Cloning a remote repository into a folder with libgit2, reporting progress.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "errors/git_clone_error.hpp"
#include "git/clone_url.hpp"
#include "git/records.hpp"

namespace quellorn::git {

using errors::GitCloneError;

inline constexpr std::size_t kCloneErrorChars = 160;

using ProgressSink = std::function<void(const CloneProgress&)>;

// A full clone (all history, the remote's default branch checked out) of
// `address` into `dest` (missing, or an empty folder), on the calling thread.
// libgit2 sees only the address without its secrets, so the stored remote URL
// and the reflog never hold them; the user name and password the URL carried
// are offered once when the server asks, and nothing else is (no prompt, no
// other credential). `progress` receives libgit2's transfer counters whenever
// they change.
[[nodiscard]]
std::expected<void, GitCloneError> clone_repo(const CloneAddress& address, const std::string& dest,
                                              const ProgressSink& progress);

// auth for a failed authentication; network for libgit2's network, HTTP and
// TLS classes; other otherwise. Messages lose the secrets and are cut to 160 characters.
GitCloneError map_clone_error(int code, int error_class, std::string_view message,
                              const std::vector<std::string>& secrets);

}  // namespace quellorn::git
