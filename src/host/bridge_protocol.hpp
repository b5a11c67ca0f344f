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

// True when `payload` is one JSON string and nothing else, written so that it reads
// back the same as a JavaScript string literal.
bool is_literal_json_string(std::string_view payload);

// One script that makes the page call each delivery's callback, in order. Each
// payload travels as a string literal that the page parses, so even a malformed
// payload text can never become code; a payload that is itself one JSON string
// (a terminal's output) is checked here and travels as that literal, so the page
// reads it once instead of twice. The script's value is the page's answer to
// whether the next script may follow at once (undefined) or once it has drawn (a
// promise settled then).
std::string delivery_script(std::span<const Delivery> deliveries);

}  // namespace quellorn::host
