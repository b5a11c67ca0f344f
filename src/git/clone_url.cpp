#include "git/clone_url.hpp"

#include <algorithm>

#include "util/text.hpp"

namespace quellorn::git {
namespace {

std::string percent_decode(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Shorter texts are no credential worth hiding, and replacing them would garble
// ordinary words of a message.
constexpr std::size_t kShortestSecret = 4;

void add_secret(std::vector<std::string>& secrets, std::string text) {
    if (text.size() >= kShortestSecret && std::find(secrets.begin(), secrets.end(), text) == secrets.end())
        secrets.push_back(std::move(text));
}

void add_credential_secrets(std::vector<std::string>& secrets, std::string_view userinfo) {
    add_secret(secrets, std::string(userinfo));
    const std::size_t colon = userinfo.find(':');
    for (std::string_view part : {userinfo.substr(0, colon),
                                  colon == std::string_view::npos ? std::string_view() : userinfo.substr(colon + 1)}) {
        add_secret(secrets, std::string(part));
        add_secret(secrets, percent_decode(part));
    }
}

// A user-info may only hold "/", "?" and "#" percent-encoded; written as they
// are, the address's authority ends inside the password. That shows as a
// "user:" before the first "/" and an "@" after the authority: everything up to
// the last "@" is then taken for credentials, none of which a message may show.
// An "@" in the path alone ("https://host/o/r@x.git") is no such case.
std::optional<CloneAddress> unclear_credentials(std::string_view url, std::size_t authority_start,
                                                std::size_t authority_end) {
    const std::size_t last_at = url.rfind('@');
    if (last_at == std::string_view::npos || last_at < authority_end) return std::nullopt;
    const std::string_view span = url.substr(authority_start, last_at - authority_start);
    if (span.substr(0, span.find('/')).find(':') == std::string_view::npos) return std::nullopt;
    CloneAddress out;
    out.shown = std::string(url.substr(0, authority_start)) + "***" + std::string(url.substr(last_at));
    out.url = out.shown;
    out.unclear_credentials = true;
    add_credential_secrets(out.secrets, span);
    std::sort(out.secrets.begin(), out.secrets.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return out;
}

}  // namespace

std::optional<std::string> repo_name_from_url(std::string_view url) {
    const std::string_view trimmed = util::trim(url);
    // libgit2 reads C strings: a NUL would clone some shorter address.
    if (trimmed.find('\0') != std::string_view::npos) return std::nullopt;
    if (!trimmed.starts_with("https://") && !trimmed.starts_with("ssh://") && !trimmed.starts_with("git@"))
        return std::nullopt;
    std::string_view rest = trimmed;
    if (rest.ends_with('/') || rest.ends_with(':')) rest.remove_suffix(1);
    const std::size_t cut = rest.find_last_of("/:");
    std::string_view name = cut == std::string_view::npos ? rest : rest.substr(cut + 1);
    if (name.ends_with(".git")) name.remove_suffix(4);
    // "." and ".." would name the root itself or its parent instead of a new folder.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string_view::npos)
        return std::nullopt;
    return std::string(name);
}

CloneAddress split_credentials(std::string_view url) {
    CloneAddress out{std::string(url), std::string(url), std::nullopt, std::nullopt, {}};
    const std::size_t scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos) return out;
    const std::string_view scheme = url.substr(0, scheme_end);
    const std::size_t authority_start = scheme_end + 3;
    const std::size_t authority_end = std::min(url.find_first_of("/?#", authority_start), url.size());
    const std::string_view authority = url.substr(authority_start, authority_end - authority_start);
    if (auto unclear = unclear_credentials(url, authority_start, authority_end)) return *unclear;
    const std::size_t at = authority.rfind('@');
    if (at == std::string_view::npos) return out;
    const std::string_view userinfo = authority.substr(0, at);
    const std::size_t colon = userinfo.find(':');
    const std::string_view user = userinfo.substr(0, colon);
    const std::string_view pass = colon == std::string_view::npos ? std::string_view() : userinfo.substr(colon + 1);

    std::string kept;  // what stays in the address
    std::string marked;  // what a message shows in its place
    if (scheme == "ssh") {
        if (colon == std::string_view::npos) return out;  // a user name alone is no secret
        kept = std::string(user) + "@";
        marked = std::string(user) + ":***@";
    } else {
        marked = "***@";
        add_secret(out.secrets, std::string(userinfo));
        add_secret(out.secrets, std::string(user));
        add_secret(out.secrets, percent_decode(user));
        out.username = percent_decode(user);
    }
    if (colon != std::string_view::npos) {
        add_secret(out.secrets, std::string(userinfo));
        add_secret(out.secrets, std::string(pass));
        add_secret(out.secrets, percent_decode(pass));
        out.username = percent_decode(user);
        out.password = percent_decode(pass);
    }
    const std::string head(url.substr(0, authority_start));
    const std::string tail = std::string(authority.substr(at + 1)) + std::string(url.substr(authority_end));
    out.url = head + kept + tail;
    out.shown = head + marked + tail;
    // Longest first, so a secret that contains another is replaced whole.
    std::sort(out.secrets.begin(), out.secrets.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return out;
}

std::string redact_secrets(std::string_view text, const std::vector<std::string>& secrets) {
    std::string out(text);
    for (const auto& secret : secrets) {
        for (std::size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + 3))
            out.replace(at, secret.size(), "***");
    }
    return out;
}

}  // namespace quellorn::git
