// The address of a repository to clone: the folder name it gives, and the
// credentials it may carry, which must never be stored or shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quellorn::git {

// The name of the folder a clone of `url` gets: the URL (trimmed) must begin
// with "https://", "ssh://" or "git@"; its last piece after "/" or ":" (one
// empty last piece skipped), less one ".git". None when it is empty, ".",
// "..", or holds "/", "\" or a NUL character.
std::optional<std::string> repo_name_from_url(std::string_view url);

// A URL split into what may be stored and shown, and the credentials it carried.
struct CloneAddress {
    std::string url;  // the URL without its secrets ("https://host/x.git", "ssh://git@host/x")
    std::string shown;  // the URL as messages show it ("https://***@host/x.git")
    std::optional<std::string> username;  // percent-decoded
    std::optional<std::string> password;  // percent-decoded
    // Texts that must not appear in messages: the user-info as written, and its decoded parts.
    std::vector<std::string> secrets;
    // The address reads as credentials holding "/", "?" or "#" as they are
    // ("https://user:pa/ss@host/…"): where they end cannot be told from the
    // path, so it is not cloned; `shown` hides everything up to the last "@".
    bool unclear_credentials = false;
};

// For "https://user:pass@host/…" (and any other scheme but ssh) the whole
// user-info is taken out, since a token is often written as the user name;
// for "ssh://user:pass@host/…" only the password, since the user name belongs
// to the address. URLs without user-info come back unchanged. A "user:" before
// a "/" that is followed later by an "@" makes the credentials unclear.
CloneAddress split_credentials(std::string_view url);

// `text` with every secret replaced by "***" (secrets shorter than 4 bytes are not collected).
std::string redact_secrets(std::string_view text, const std::vector<std::string>& secrets);

}  // namespace quellorn::git
