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

// Appends `text` as a string literal. Plain bytes are copied a run at a time: event
// scripts carry megabytes of payload a second, on the thread that draws the window.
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

bool is_literal_json_string(std::string_view payload) {
    if (payload.size() < 2 || payload.front() != '"' || payload.back() != '"') return false;
    const auto is_hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    const std::size_t end = payload.size() - 1;
    for (std::size_t i = 1; i < end; ++i) {
        const auto c = static_cast<unsigned char>(payload[i]);
        if (c == '"' || c < 0x20) return false;
        if (c == '\\') {
            // Only JSON's escapes, which mean the same in JavaScript; an escape may not
            // swallow the closing quote.
            if (i + 1 >= end) return false;
            const char e = payload[++i];
            if (e == 'u') {
                if (i + 4 >= end) return false;
                for (std::size_t k = 1; k <= 4; ++k)
                    if (!is_hex(payload[i + k])) return false;
                i += 4;
            } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                return false;
            }
        } else if (line_separator_at(payload, i)) {
            return false;
        }
    }
    return true;
}

std::string delivery_script(std::span<const Delivery> deliveries) {
    static constexpr std::string_view kHead = "(q=>{if(!q)return;";
    static constexpr std::string_view kTail = "return q.__afterDelivery&&q.__afterDelivery();})(window.__QUELLORN__);";
    std::size_t size = kHead.size() + kTail.size();
    for (const Delivery& d : deliveries) size += d.event.size() + d.payload_json.size() + 64;
    std::string script;
    script.reserve(size);
    script += kHead;
    for (const Delivery& d : deliveries) {
        const bool literal = is_literal_json_string(d.payload_json);
        script += literal ? "q.__deliverText(" : "q.__deliver(";
        script += std::to_string(d.handler);
        script += ',';
        append_js_string_literal(script, d.event);
        script += ',';
        script += std::to_string(d.event_id);
        script += ',';
        if (literal) script += d.payload_json;
        else append_js_string_literal(script, d.payload_json);
        script += ");";
    }
    script += kTail;
    return script;
}

}  // namespace quellorn::host
