// Turning libgit2 failures and sandbox refusals into GitError, and the texts
// that leave the backend: libgit2 messages can name files of the user's disk, so
// every path-like word is replaced and the text is cut short.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "errors/fs_error.hpp"
#include "errors/git_error.hpp"

namespace quellorn::git {

using errors::FsError;
using errors::GitError;

// A libgit2 failure by its code, class and message.
GitError from_libgit2(int code, int error_class, std::string_view message);

// The failure `code` that a libgit2 call just returned on this thread, with
// the class and message libgit2 recorded for it.
GitError last_error(int code);

// A refusal of the hive-root sandbox: no_hive_root and path_escape give
// path_escape, not_found gives other "not found", anything else other with the
// error's display text cut to 80 bytes.
GitError from_sandbox(const FsError& error);

// "<path>" for a word that names a file or an address, else the word.
std::string redact_path_word(std::string_view word);
std::vector<std::string> redact_error_words(std::string_view message);
// The redacted words joined by single spaces and cut to 120 bytes.
std::string clean_message(std::string_view message);

// "not a repository", "git: auth failed", "git git_log timed out after 30002ms", ...
std::string display_text(const GitError& error);

}  // namespace quellorn::git
