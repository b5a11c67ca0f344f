// The signed-in user's session token, kept between runs in the desktop's
// credential store (the Secret Service, through libsecret) and nowhere else:
// never in the database, a file or a log, and never in a fallback store when the
// Secret Service cannot be reached. Every call reaches the store afresh; no copy
// stays in this program.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quellorn::secrets {

// The entry is (service, account); the service name must never change, or stored
// sign-ins are lost.
inline constexpr std::string_view kTokenService = "com.quellorn.desktop";
inline constexpr std::string_view kTokenAccount = "session-token";

// The stored token byte for byte, none when no entry exists, or the store's error text.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> read_session_token();

// Stores `token` exactly as given (untrimmed), replacing any earlier one. A token
// that is empty once trimmed fails with "token is empty" and leaves the store as it was.
[[nodiscard]] std::expected<void, std::string> store_session_token(std::string_view token);

// Removes the entry; an entry that does not exist is no error.
[[nodiscard]] std::expected<void, std::string> delete_session_token();

}  // namespace quellorn::secrets
