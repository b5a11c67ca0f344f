/*
 * Copies what a libgit2 commit holds into plain records: commit_record calls the other functions
 * in turn, and the result keeps no pointer into the commit, so it may outlive it.
 */
#include "git/commit_records.hpp"

#include "git/git_text.hpp"

namespace quellorn::git {

std::string oid_text(const git_oid* oid) {
    // One byte more than the hexadecimal digits, because git_oid_tostr ends the text with a NUL
    // within the given size and would otherwise drop the last digit.
    char hex[GIT_OID_HEXSZ + 1] = {};
    git_oid_tostr(hex, sizeof hex, oid);
    return hex;
}

std::string short_oid(const std::string& oid) { return oid.substr(0, 7); }

GitSignature author_of(const git_commit* commit) {
    const git_signature* sig = git_commit_author(commit);
    if (sig == nullptr) return {};
    return {utf8_or_empty(sig->name), utf8_or_empty(sig->email), static_cast<std::int64_t>(sig->when.time)};
}

std::string summary_of(git_commit* commit) { return utf8_or_empty(git_commit_summary(commit)); }

GitCommit commit_record(git_commit* commit) {
    GitCommit out;
    out.oid = oid_text(git_commit_id(commit));
    out.short_oid = short_oid(out.oid);
    out.summary = summary_of(commit);
    out.author = author_of(commit);
    const unsigned int parents = git_commit_parentcount(commit);
    out.parents.reserve(parents);
    for (unsigned int i = 0; i < parents; ++i) out.parents.push_back(oid_text(git_commit_parent_id(commit, i)));
    return out;
}

}  // namespace quellorn::git
