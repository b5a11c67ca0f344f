// Commit and author records read from libgit2 commit objects.
#pragma once

#include <string>

#include "git/handles.hpp"
#include "git/records.hpp"

namespace quellorn::git {

// 40 lower-case hexadecimal digits.
std::string oid_text(const git_oid* oid);
// The first 7 characters of an id's text.
std::string short_oid(const std::string& oid);

// A commit's author: name and e-mail as text (empty when not UTF-8), time in seconds.
GitSignature author_of(const git_commit* commit);
// libgit2's summary of the message, empty when there is none or it is not UTF-8.
std::string summary_of(git_commit* commit);

GitCommit commit_record(git_commit* commit);

}  // namespace quellorn::git
