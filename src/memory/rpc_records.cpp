/*
 * Picks the usable parts out of a memory server's output: the id that routes a response, and the
 * event in a prefixed error line.
 */
#include "memory/rpc_records.hpp"

#include "util/text.hpp"

namespace quellorn::memory {

std::optional<std::uint64_t> routable_id(const JsonRpcResponse& response) {
    // The kind must match exactly, so an id sent as the text "7" gives nothing.
    if (!response.id || response.id->kind() != json::Kind::UInt) return std::nullopt;
    return response.id->as_uint();
}

EventLineOutcome read_event_line(std::string_view line) {
    EventLineOutcome out;
    if (!line.starts_with(kEventPrefix)) return out;
    std::string_view rest = line.substr(kEventPrefix.size());
    // Trim the start only: the reader allows its own white space after the object.
    const std::string_view trimmed = util::trim(rest);
    // trimmed points into rest, so the pointer difference counts the leading white space, 2 for "
    // {}".
    rest.remove_prefix(trimmed.empty() ? rest.size() : static_cast<std::size_t>(trimmed.data() - rest.data()));
    auto event = json::read_text<StderrEventLine>(rest);
    if (!event) {
        out.kind = EventLineOutcome::Kind::Malformed;
        out.error = event.error().to_string();
        out.raw = std::string(rest);
        return out;
    }
    out.kind = EventLineOutcome::Kind::Event;
    out.event = std::move(*event);
    return out;
}

}  // namespace quellorn::memory
