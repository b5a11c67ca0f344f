/*
 * Splits a report address into its parts, checks them and builds from them the texts a request
 * needs. parse_dsn works from left to right on views of the input, through scheme, key, host and
 * port to the path, and fills the Dsn as it goes. The first bad part ends the parse with a
 * message. The members of Dsn join the parts again without further checks, so they depend on
 * parse_dsn having accepted them.
 */
#include "platform/error_reporting/dsn.hpp"

#include <algorithm>
#include <charconv>

namespace quellorn::platform::error_reporting {
namespace {

bool is_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Empty text fails, which lets callers refuse an empty host or path segment with the same call.
bool all_of(std::string_view text, bool (*allowed)(char)) {
    return !text.empty() && std::all_of(text.begin(), text.end(), allowed);
}

bool key_char(char c) { return is_alnum(c) || c == '-' || c == '_'; }
bool host_char(char c) { return is_alnum(c) || c == '-' || c == '.'; }
bool ipv6_char(char c) { return is_alnum(c) || c == ':' || c == '.' || c == '%'; }
bool segment_char(char c) { return is_alnum(c) || c == '-' || c == '_' || c == '.' || c == '~'; }

bool valid_host(std::string_view host) {
    // The brackets come off before the check. "[]" is too short for this branch and fails below,
    // because host_char allows no brackets.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        return all_of(host.substr(1, host.size() - 2), ipv6_char);
    return all_of(host, host_char);
}

}  // namespace

std::expected<Dsn, std::string> parse_dsn(std::string_view text) {
    Dsn dsn;
    const auto scheme_end = text.find("://");
    if (scheme_end == std::string_view::npos) return std::unexpected(std::string("missing scheme"));
    dsn.scheme = std::string(text.substr(0, scheme_end));
    if (dsn.scheme != "https" && dsn.scheme != "http")
        return std::unexpected("unsupported scheme \"" + dsn.scheme + "\"");
    text.remove_prefix(scheme_end + 3);

    // After the scheme, "key@host:9000/a/b/42" splits at the first slash into the authority
    // "key@host:9000" and the path "a/b/42".
    const auto authority_end = text.find('/');
    if (authority_end == std::string_view::npos) return std::unexpected(std::string("missing project id"));
    std::string_view authority = text.substr(0, authority_end);
    std::string_view path = text.substr(authority_end + 1);

    // The last @ is the divider, so one inside an old secret is tolerated: "key:s@t@host" leaves
    // "key:s@t", which the cut at the colon reduces to "key".
    const auto at = authority.rfind('@');
    if (at == std::string_view::npos) return std::unexpected(std::string("missing public key"));
    std::string_view user = authority.substr(0, at);
    authority.remove_prefix(at + 1);
    // An old-style "key:secret" keeps only the key; the secret is never sent.
    if (const auto colon = user.find(':'); colon != std::string_view::npos) user = user.substr(0, colon);
    if (user.empty()) return std::unexpected(std::string("missing public key"));
    if (!all_of(user, key_char)) return std::unexpected(std::string("invalid public key"));
    dsn.public_key = std::string(user);

    std::string_view host = authority;
    std::string_view port;
    const auto bracket = authority.rfind(']');
    const auto colon = authority.rfind(':');
    // A colon inside brackets belongs to the IPv6 address: "[::1]" has its last colon at index 2
    // and the bracket at 4, so there is no port, while in "[::1]:9000" the colon at 5 starts one.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (host.empty()) return std::unexpected(std::string("missing host"));
    if (!valid_host(host)) return std::unexpected(std::string("invalid host"));
    dsn.host = std::string(host);
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        // from_chars stops at the first character that is not a digit, so the end is compared as
        // well; otherwise "80x" would pass as 80.
        if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
            return std::unexpected(std::string("invalid port"));
        dsn.port = value;
    }

    const auto last_slash = path.rfind('/');
    std::string_view project = last_slash == std::string_view::npos ? path : path.substr(last_slash + 1);
    std::string_view prefix = last_slash == std::string_view::npos ? std::string_view() : path.substr(0, last_slash + 1);
    if (project.empty()) return std::unexpected(std::string("missing project id"));
    if (!all_of(project, segment_char)) return std::unexpected(std::string("invalid project id"));
    // prefix is either empty or ends in a slash, so find succeeds on each round. A double slash
    // yields an empty segment and is refused.
    std::string_view rest = prefix;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        if (!all_of(rest.substr(0, slash), segment_char)) return std::unexpected(std::string("invalid path"));
        rest.remove_prefix(slash + 1);
    }
    dsn.project_id = std::string(project);
    dsn.path_prefix = std::string(prefix);
    return dsn;
}

namespace {
std::string origin(const Dsn& dsn) {
    std::string out = dsn.scheme + "://" + dsn.host;
    if (dsn.port) out += ":" + std::to_string(*dsn.port);
    return out;
}
}  // namespace

std::string Dsn::text() const {
    std::string out = scheme + "://" + public_key + "@" + host;
    if (port) out += ":" + std::to_string(*port);
    return out + "/" + path_prefix + project_id;
}

std::string Dsn::envelope_url() const {
    // The prefix brings its own closing slash: "a/b/" and project 42 give the path
    // "/a/b/api/42/envelope/".
    return origin(*this) + "/" + path_prefix + "api/" + project_id + "/envelope/";
}

std::string Dsn::auth_header(std::string_view client_name) const {
    return "Sentry sentry_version=7, sentry_client=" + std::string(client_name) + ", sentry_key=" + public_key;
}

}  // namespace quellorn::platform::error_reporting
