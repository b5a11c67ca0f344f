/*
 * Validates a name and an address, then stores them as the repository's identity; all checks come
 * before the configuration is opened, so refused input changes nothing.
 */
#include "git/signature.hpp"

#include <string>

#include "git/git_errors.hpp"
#include "util/text.hpp"

namespace quellorn::git {

std::expected<void, GitError> set_signature(git_repository* repo, std::string_view name, std::string_view email) {
    const std::string trimmed_name(util::trim(name));
    const std::string trimmed_email(util::trim(email));
    // Tested after trimming, so a name made only of blanks counts as empty.
    if (trimmed_name.empty()) return std::unexpected(GitError::invalid_argument("name is empty"));
    if (trimmed_email.find('@') == std::string::npos)
        return std::unexpected(GitError::invalid_argument("email is invalid"));
    // libgit2 takes C strings: a NUL would store a shorter identity than the one asked for.
    if (trimmed_name.find('\0') != std::string::npos || trimmed_email.find('\0') != std::string::npos)
        return std::unexpected(GitError::invalid_argument("signature contains a NUL character"));

    git_config* raw = nullptr;
    if (int rc = git_repository_config(&raw, repo); rc < 0) return std::unexpected(last_error(rc));
    ConfigPtr config(raw);
    // libgit2 writes to the highest-priority level of the configuration it is given, which for a
    // repository is normally its own file rather than the user's global one.
    if (int rc = git_config_set_string(config.get(), "user.name", trimmed_name.c_str()); rc < 0)
        return std::unexpected(last_error(rc));
    if (int rc = git_config_set_string(config.get(), "user.email", trimmed_email.c_str()); rc < 0)
        return std::unexpected(last_error(rc));
    return {};
}

}  // namespace quellorn::git
