// The report address: scheme://publickey@host[:port]/[path/]projectid
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quellorn::platform::error_reporting {

struct Dsn {
    std::string scheme;      // "https" or "http"
    std::string public_key;
    std::string host;        // as written, brackets included for an IPv6 literal
    std::optional<unsigned> port;
    std::string path_prefix; // "" or "some/path/" (no leading slash, trailing slash kept)
    std::string project_id;

    // The address written back without any legacy secret, as it goes into envelope headers.
    std::string text() const;
    // <scheme>://<host>[:port]/<path>api/<project>/envelope/
    std::string envelope_url() const;
    // Value of the X-Sentry-Auth header.
    std::string auth_header(std::string_view client_name) const;
};

// Every part ends up in a URL or in an HTTP header, so each is held to a narrow character
// set: a value from the environment can never add a header or change the request target.
[[nodiscard]] std::expected<Dsn, std::string> parse_dsn(std::string_view text);

}  // namespace quellorn::platform::error_reporting
