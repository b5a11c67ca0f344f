#include "git/clone_repo.hpp"

#include <git2.h>

#include "git/git_text.hpp"
#include "git/handles.hpp"
#include "git/libgit2_library.hpp"

namespace quellorn::git {
namespace {

struct CloneState {
    const CloneAddress* address;
    const ProgressSink* progress;
    CloneProgress last{};
    bool reported = false;
    bool credentials_offered = false;
};

// Identical counters in a row say nothing new to the dialog.
int on_transfer(const git_indexer_progress* stats, void* payload) {
    auto* state = static_cast<CloneState*>(payload);
    const CloneProgress now{stats->received_objects, stats->total_objects, static_cast<std::uint64_t>(stats->received_bytes)};
    if (state->reported && now == state->last) return 0;
    state->last = now;
    state->reported = true;
    if (*state->progress) (*state->progress)(now);
    return 0;
}

// What libgit2 would have taken from the URL itself, offered once; a second
// request means the server refused them.
int on_credentials(git_credential** out, const char*, const char*, unsigned int allowed, void* payload) {
    auto* state = static_cast<CloneState*>(payload);
    const auto& address = *state->address;
    if (!address.username || !(allowed & GIT_CREDENTIAL_USERPASS_PLAINTEXT)) return GIT_PASSTHROUGH;
    if (state->credentials_offered) return GIT_EAUTH;
    state->credentials_offered = true;
    return git_credential_userpass_plaintext_new(out, address.username->c_str(),
                                                 address.password ? address.password->c_str() : "");
}

}  // namespace

GitCloneError map_clone_error(int code, int error_class, std::string_view message,
                              const std::vector<std::string>& secrets) {
    if (code == GIT_EAUTH) return GitCloneError::auth();
    const std::string text = take_chars(redact_secrets(lossy_text(message), secrets), kCloneErrorChars);
    if (error_class == GIT_ERROR_NET || error_class == GIT_ERROR_HTTP || error_class == GIT_ERROR_SSL)
        return GitCloneError::network(text);
    return GitCloneError::other(text);
}

std::expected<void, GitCloneError> clone_repo(const CloneAddress& address, const std::string& dest,
                                              const ProgressSink& progress) {
    ensure_libgit2();
    CloneState state{&address, &progress};
    git_clone_options opts = GIT_CLONE_OPTIONS_INIT;
    opts.fetch_opts.callbacks.transfer_progress = on_transfer;
    opts.fetch_opts.callbacks.payload = &state;
    if (address.username) opts.fetch_opts.callbacks.credentials = on_credentials;
    git_repository* raw = nullptr;
    const int rc = git_clone(&raw, address.url.c_str(), dest.c_str(), &opts);
    RepoPtr repo(raw);  // released at once: a clone is not kept open
    if (rc < 0) {
        const git_error* e = git_error_last();
        return std::unexpected(
            map_clone_error(rc, e ? e->klass : GIT_ERROR_NONE, e && e->message ? e->message : "", address.secrets));
    }
    return {};
}

}  // namespace quellorn::git
