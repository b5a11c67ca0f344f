/*
 * Maps failures to GitError, and GitError to display text. A libgit2 failure passes through
 * last_error to from_libgit2, where some codes get a fixed error and the rest carry the recorded
 * message after clean_message has decoded, redacted and cut it. from_sandbox does the mapping for
 * FsError.
 */
#include "git/git_errors.hpp"

#include <git2.h>

#include "fs/io_error.hpp"
#include "git/git_text.hpp"

namespace quellorn::git {
namespace {

constexpr std::size_t kMessageBytes = 120;
constexpr std::size_t kSandboxBytes = 80;
constexpr std::size_t kLongWordBytes = 80;

}  // namespace

GitError from_libgit2(int code, int error_class, std::string_view message) {
    switch (code) {
        case GIT_ENOTFOUND:
            // Only a missing repository means "not a repository"; a missing reference or object
            // has the same code but another class, and falls through to its message.
            if (error_class == GIT_ERROR_REPOSITORY) return GitError::not_a_repo();
            break;
        case GIT_EUNMERGED:
        case GIT_ECONFLICT:
        case GIT_EMERGECONFLICT:
            return GitError::conflict();
        case GIT_ELOCKED:
            return GitError::other("repository locked");
        case GIT_EAUTH:
            return GitError::other("auth failed");
        default:
            break;
    }
    return GitError::other(clean_message(message));
}

GitError last_error(int code) {
    // libgit2 keeps one error per thread and a later call may replace it, so this has to run
    // before any other libgit2 call. With nothing recorded the message is empty.
    const git_error* e = git_error_last();
    return from_libgit2(code, e ? e->klass : GIT_ERROR_NONE, e && e->message ? e->message : "");
}

GitError from_sandbox(const FsError& error) {
    switch (error.code()) {
        case FsError::Code::PathEscape:
        case FsError::Code::NoHiveRoot:
            return GitError::path_escape();
        case FsError::Code::NotFound:
            return GitError::other("not found");
        default:
            return GitError::other(cut_bytes(fs::message_text(error), kSandboxBytes));
    }
}

// libgit2 quotes the paths it names ("could not find repository at '/home/…'"),
// so leading quotes and brackets do not hide a path; "~/" starts one too.
std::string redact_path_word(std::string_view word) {
    std::string_view bare = word;
    // Only the test looks past the opening marks; the answer replaces the whole word. "'/home/x'"
    // is tested as "/home/x'" and becomes "<path>", quotes included.
    while (!bare.empty() && std::string_view("'\"([<`").find(bare.front()) != std::string_view::npos)
        bare.remove_prefix(1);
    const bool path_like = bare.starts_with('/') || bare.starts_with("~/") ||
                           word.find(":\\") != std::string_view::npos || word.find(":/") != std::string_view::npos ||
                           word.size() > kLongWordBytes;
    return path_like ? std::string("<path>") : std::string(word);
}

std::vector<std::string> redact_error_words(std::string_view message) {
    std::vector<std::string> words;
    for (auto word : split_words(message)) words.push_back(redact_path_word(word));
    return words;
}

std::string clean_message(std::string_view message) {
    std::string joined;
    // The cut comes after the redaction, so the limit counts redacted text: a path of 100 bytes
    // takes up only the 6 of "<path>".
    for (const auto& word : redact_error_words(lossy_text(message))) {
        if (!joined.empty()) joined += ' ';
        joined += word;
    }
    return cut_bytes(joined, kMessageBytes);
}

std::string display_text(const GitError& error) {
    using Code = GitError::Code;
    switch (error.code()) {
        case Code::NotARepo: return "not a repository";
        case Code::PathEscape: return "path escapes hive root";
        case Code::NoSignature: return "no git signature configured";
        case Code::MergeInProgress: return "merge in progress";
        case Code::Conflict: return "merge conflict";
        case Code::NotImplemented: return "not implemented";
        case Code::InvalidArgument: return "invalid argument: " + error.text();
        case Code::Timeout: {
            // Dereferenced unchecked, so an error with the Timeout code must carry its details.
            const auto* t = error.timeout_details();
            return "git " + t->command + " timed out after " + std::to_string(t->elapsed_ms) + "ms";
        }
        case Code::Other: return "git: " + error.text();
    }
    return {};
}

}  // namespace quellorn::git
