// The text forms that cross the command bridge, kept apart from WebKit so they
// can be checked on their own: the arguments the page sends, the reply envelope
// the page's bridge script unwraps, and the script that hands events to the page.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "runtime/command_call.hpp"
#include "host/listener_registry.hpp"

namespace quellorn::host {

// How the page's bridge script sent a call's arguments: JSON text, or the bytes of
// an ArrayBuffer / typed array as standard Base64.
inline constexpr std::string_view kArgumentsJson = "json";
inline constexpr std::string_view kArgumentsBytes = "bytes";

// A call of this name is answered null by the bridge itself, before any routing or
// dispatch, when the program runs under automation: the benchmarks measure the
// bridge's own round trip with it, beside the same trip through the dispatcher.
inline constexpr std::string_view kBridgeProbeName = "__bridge_probe";

// The arguments of a call of `command` as the dispatcher takes them. JSON text
// goes through our reader, so its limits and error texts are the ones every
// command sees, and must hold an object; bytes come as standard Base64.
[[nodiscard]]
std::expected<runtime::CallArguments, std::string> decode_arguments(std::string_view command, std::string_view kind,
                                                                std::string_view body);

// The reply as one text: "1" and the success JSON, or "0" and the failure value
// as JSON. WebKit's reply error carries only a message, so a failure object would
// lose its members; the page's script unwraps this instead.
std::string encode_reply(const runtime::Reply& reply);

// A failure reply with a plain text (a refused or unknown command).
std::string encode_failure_text(std::string_view text);

// `text` as a JavaScript string literal, safe to paste into a script whatever it
// holds (quotes, backslashes, control characters, U+2028 and U+2029).
std::string js_string_literal(std::string_view text);

// The events of one script as the two texts the page's `__deliverAll` takes, passed to
// it as arguments rather than written into the script's source: a script of a few
// hundred search hits took the page longer to parse as source (every payload a string
// literal to read and intern) than to hand over, and a fixed source is compiled once.
// `payloads` holds every payload's JSON text, one after another; `index` is JSON:
// the event names first, then four numbers per delivery, in order: its handler, its
// event name's place in that list, its event id and its payload's length in UTF-16
// units. The page parses each payload on its own, so even a malformed payload text can
// never become code nor spill into the next; bytes that are not UTF-8, and NUL bytes,
// arrive as U+FFFD.
struct DeliveryArguments {
    std::string index;
    std::string payloads;
};
DeliveryArguments delivery_arguments(std::span<const Delivery> deliveries);

// The source that runs each script, with the page's answer to whether the next may
// follow at once (undefined) or once it has drawn (a promise settled then). It names
// the two arguments above.
inline constexpr std::string_view kDeliveryBody =
    "const q = window.__QUELLORN__; return q && q.__deliverAll ? q.__deliverAll(index, payloads) : undefined;";

}  // namespace quellorn::host
