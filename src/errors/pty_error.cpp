/*
 * Gives a terminal error its wire name, its display text and its JSON payload. The payload's
 * message is the display text and not the raw data, so rewording display() also changes what the
 * commands answer.
 */
#include "errors/pty_error.hpp"

#include <array>

#include "errors/error_payload.hpp"

namespace quellorn::errors {

std::string_view PtyError::kind_name() const {
    // Indexed by Kind, in the same order.
    static constexpr std::array<std::string_view, 6> kNames = {
        "not_found", "limit_exceeded", "spawn_failed", "io", "conpty_unavailable", "cwd_outside_hive_root"};
    return kNames[static_cast<std::size_t>(kind_)];
}

const std::string& PtyError::text() const {
    static const std::string kNone;
    const auto* s = std::get_if<std::string>(&data_);
    return s ? *s : kNone;
}

std::uint64_t PtyError::limit() const {
    const auto* n = std::get_if<std::uint64_t>(&data_);
    return n ? *n : 0;
}

std::string PtyError::display() const {
    // There is no default case, so a compiler can warn when a new Kind lacks its text. A limit of
    // 16 reads "limit exceeded: max 16".
    switch (kind_) {
        case Kind::NotFound: return "pty not found: " + std::string(text());
        case Kind::LimitExceeded: return "limit exceeded: max " + std::to_string(limit());
        case Kind::SpawnFailed: return "spawn failed: " + std::string(text());
        case Kind::Io: return "io error: " + std::string(text());
        case Kind::ConptyUnavailable: return "conpty unavailable on this Windows version";
        case Kind::CwdOutsideHiveRoot: return "cwd is outside every registered Hive root";
    }
    // Reached only if kind_ holds none of the listed values.
    return {};
}

json::Value PtyError::to_json_value() const { return make_payload("kind", kind_name(), display()); }

}  // namespace quellorn::errors
