#include "host/bridge_protocol.hpp"

#include <glib.h>

#include <cstdio>

#include "host/glib_handles.hpp"
#include "json/reader.hpp"
#include "json/writer.hpp"

namespace quellorn::host {
namespace {

bool is_base64_text(std::string_view text) {
    if (text.size() % 4 != 0) return false;
    std::size_t padding = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '=') {
            ++padding;
            continue;
        }
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        if (!alphabet || padding > 0) return false;  // "=" only at the end
    }
    return padding <= 2;
}

}  // namespace

std::expected<runtime::CallArguments, std::string> decode_arguments(std::string_view command, std::string_view kind,
                                                                std::string_view body) {
    if (kind == kArgumentsJson) {
        auto value = json::parse(body);
        if (!value) return std::unexpected(value.error().to_string());
        if (!value->is_object())
            return std::unexpected("invalid args for command `" + std::string(command) +
                                   "`: the arguments are not a JSON object");
        return std::expected<runtime::CallArguments, std::string>(std::in_place, std::in_place_index<0>, std::move(*value));
    }
    if (kind == kArgumentsBytes) {
        // GLib's decoder skips characters outside the alphabet; a body the page's own
        // script did not produce is refused instead of half-read.
        if (!is_base64_text(body)) return std::unexpected(std::string("the raw arguments are not Base64 text"));
        std::vector<std::uint8_t> bytes;
        if (!body.empty()) {
            std::string text(body);
            gsize length = 0;
            GCharPtr decoded(reinterpret_cast<gchar*>(g_base64_decode(text.c_str(), &length)));
            const auto* first = reinterpret_cast<const std::uint8_t*>(decoded.get());
            bytes.assign(first, first + length);
        }
        return std::expected<runtime::CallArguments, std::string>(std::in_place, std::in_place_index<1>, std::move(bytes));
    }
    return std::unexpected("unknown kind of arguments: " + std::string(kind));
}

std::string encode_reply(const runtime::Reply& reply) {
    if (reply.ok) return "1" + reply.success_json;
    return "0" + json::to_string(reply.failure);
}

std::string encode_failure_text(std::string_view text) { return "0" + json::to_string(json::Value(text)); }

namespace {

// Whether U+2028 or U+2029 (line and paragraph separators, which end a string literal in
// older engines) starts at byte `i` of `text`.
bool line_separator_at(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]) == 0xe2 && i + 2 < text.size() &&
           static_cast<unsigned char>(text[i + 1]) == 0x80 && (static_cast<unsigned char>(text[i + 2]) & 0xfe) == 0xa8;
}

// Appends `text` as a string literal, plain bytes a run at a time.
void append_js_string_literal(std::string& out, std::string_view text) {
    out += '"';
    std::size_t copied = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\' && c != 0x7f && c != 0xe2) continue;
        if (c == 0xe2 && !line_separator_at(text, i)) continue;
        out.append(text.data() + copied, i - copied);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case 0xe2:
                out += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
                i += 2;
                break;
            default: {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            }
        }
        copied = i + 1;
    }
    out.append(text.data() + copied, text.size() - copied);
    out += '"';
}

}  // namespace

std::string js_string_literal(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    append_js_string_literal(out, text);
    return out;
}

namespace {

// Appends `text` as valid UTF-8 without NUL bytes, each byte that breaks that becoming
// U+FFFD (a NUL would end the text where the web view reads it), and answers how many
// UTF-16 units the page's string of it has.
std::size_t append_page_text(std::string& out, std::string_view text) {
    std::size_t units = 0;
    for (;;) {
        const gchar* valid_end = nullptr;
        const bool whole = g_utf8_validate_len(text.data(), text.size(), &valid_end);
        const std::string_view valid = text.substr(0, static_cast<std::size_t>(valid_end - text.data()));
        out.append(valid);
        for (const char c : valid) {
            const auto byte = static_cast<unsigned char>(c);
            // One unit per character, two for one outside the Basic Multilingual Plane.
            units += (byte & 0xc0) != 0x80;
            units += byte >= 0xf0;
        }
        if (whole) return units;
        out += "\xef\xbf\xbd";
        units += 1;
        text.remove_prefix(valid.size() + 1);
    }
}

}  // namespace

DeliveryArguments delivery_arguments(std::span<const Delivery> deliveries) {
    DeliveryArguments arguments;
    std::vector<std::string_view> events;
    std::string list;
    std::size_t payload_bytes = 0;
    for (const Delivery& d : deliveries) payload_bytes += d.payload_json.size();
    arguments.payloads.reserve(payload_bytes);
    list.reserve(deliveries.size() * 24);
    for (const Delivery& d : deliveries) {
        // A script's deliveries mostly share one or two event names.
        std::size_t event = 0;
        while (event < events.size() && events[event] != d.event) ++event;
        if (event == events.size()) events.push_back(d.event);
        const std::size_t units = append_page_text(arguments.payloads, d.payload_json);
        list += ',';
        list += std::to_string(d.handler);
        list += ',';
        list += std::to_string(event);
        list += ',';
        list += std::to_string(d.event_id);
        list += ',';
        list += std::to_string(units);
    }
    arguments.index = "[[";
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (i > 0) arguments.index += ',';
        // Event names are texts of the program's own; any byte that is not UTF-8 is
        // replaced before the name is written as JSON.
        std::string name;
        append_page_text(name, events[i]);
        arguments.index += json::to_string(json::Value(name));
    }
    arguments.index += ']';
    arguments.index += list;
    arguments.index += ']';
    return arguments;
}

}  // namespace quellorn::host
