/*
 * Turns an Event into the text sent to the server and makes the random ids that name events.
 * make_envelope calls event_to_json for the payload, which in turn lets one helper each write the
 * exception, the contexts and the module list into a shared JsonWriter. The helpers write a key
 * with its value into the object that event_to_json has open, so each must close exactly what it
 * opened. The event id is taken from the Event and not made here, so it must be set beforehand.
 */
#include "platform/error_reporting/event.hpp"

#include <sys/random.h>

#include <array>
#include <cstdio>
#include <random>

#include "platform/error_reporting/json_text.hpp"
#include "platform/error_reporting/release.hpp"
#include "platform/error_reporting/time_text.hpp"

namespace quellorn::platform::error_reporting {
namespace {

// Frames are held innermost first: if C called B and B called A, the list A, B, C is written as C,
// B, A.
void write_frames(JsonWriter& json, const std::vector<std::uint64_t>& frames) {
    json.key("frames").begin_array();
    // The protocol lists the outermost caller first and the crashing frame last.
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        json.begin_object().key("instruction_addr").address(*it).end_object();
    json.end_array();
}

void write_exception(JsonWriter& json, const Event& event) {
    // The protocol allows a chain of exceptions, so the single one here still sits in a "values"
    // array.
    json.key("exception").begin_object().key("values").begin_array().begin_object();
    json.member("type", event.exception_type).member("value", event.exception_value);
    json.key("mechanism").begin_object().member("type", event.mechanism).member("handled", event.handled);
    // Only events made from a fatal signal have these details; for others the mechanism has no
    // "meta" at all.
    if (event.signal) {
        json.key("meta").begin_object().key("signal").begin_object();
        json.member("number", static_cast<std::int64_t>(event.signal->number))
            .member("code", static_cast<std::int64_t>(event.signal->code))
            .member("name", event.signal->name);
        json.end_object().end_object();
    }
    json.end_object();
    // The stack trace is left out when no frames were collected, so no empty list is sent.
    if (!event.frames.empty()) {
        json.key("stacktrace").begin_object();
        write_frames(json, event.frames);
        json.end_object();
    }
    // Closes the exception entry, the "values" array and the "exception" object, in that order.
    json.end_object().end_array().end_object();
}

// System details that could not be found are empty strings, and their keys are left out so that
// the report holds no blank values. The "type" members and the app start time are written in each
// case.
void write_contexts(JsonWriter& json, const Event& event) {
    json.key("contexts").begin_object();
    json.key("os").begin_object().member("type", "os").member("name", "Linux");
    if (!event.os.kernel_release.empty()) json.member("version", event.os.kernel_release);
    if (!event.os.kernel_build.empty()) json.member("build", event.os.kernel_build);
    if (!event.os.distribution_name.empty()) json.member("distribution_name", event.os.distribution_name);
    if (!event.os.distribution_version.empty())
        json.member("distribution_version", event.os.distribution_version);
    if (!event.os.distribution_pretty_name.empty())
        json.member("distribution_pretty_name", event.os.distribution_pretty_name);
    json.end_object();
    json.key("device").begin_object().member("type", "device");
    if (!event.os.machine.empty()) json.member("arch", event.os.machine);
    json.end_object();
    json.key("app").begin_object().member("type", "app").member("app_start_time", rfc3339_utc(event.app_start_time));
    json.end_object();
    json.end_object();
}

// Lists where each module was loaded and how large it is, which is what the server needs to match
// the raw frame addresses to a binary. The addresses must therefore come from the same run as the
// frames; for a crash record, crash_event takes both from the record.
void write_debug_meta(JsonWriter& json, const Event& event) {
    json.key("debug_meta").begin_object().key("images").begin_array();
    for (const Module& module : event.modules) {
        json.begin_object().member("type", "elf").member("code_file", module.code_file);
        json.key("image_addr").address(module.image_addr);
        json.member("image_size", static_cast<std::int64_t>(module.image_size));
        json.end_object();
    }
    json.end_array().end_object();
}

}  // namespace

std::string new_event_id() {
    std::array<unsigned char, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may return fewer bytes than asked for, so the loop asks for the remainder. An
        // error ends it and leads to the fallback, which fills all 16 bytes afresh.
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled < bytes.size()) {
        // getrandom is missing only on very old kernels; an id needs to be unique, not secret.
        std::random_device device;
        for (auto& b : bytes) b = static_cast<unsigned char>(device());
    }
    // Sets the version and variant bits of a random (version 4) UUID and keeps the other bits:
    // 0xAB in byte 6 becomes 0x4B, and 0xFF in byte 8 becomes 0xBF.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    std::string id;
    for (unsigned char b : bytes) {
        // Two digits and the NUL. The zero padding keeps the id at 32 characters: a byte of 5
        // gives "05".
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", b);
        id += hex;
    }
    return id;
}

std::string event_to_json(const Event& event) {
    JsonWriter json;
    json.begin_object();
    json.member("event_id", event.event_id)
        .member("timestamp", rfc3339_utc(event.timestamp))
        .member("platform", "native")
        .member("level", event.level == Level::Fatal ? "fatal" : "error")
        .member("release", event.release)
        .member("environment", event.environment);
    json.key("sdk").begin_object().member("name", kClientName).member("version", client_version()).end_object();
    write_exception(json, event);
    write_contexts(json, event);
    write_debug_meta(json, event);
    json.end_object();
    return json.take();
}

std::string make_envelope(const Event& event, const std::string& dsn_text,
                          std::chrono::system_clock::time_point sent_at) {
    // The payload is built first because the item header states its length.
    const std::string payload = event_to_json(event);
    JsonWriter header;
    header.begin_object()
        .member("event_id", event.event_id)
        .member("dsn", dsn_text)
        .member("sent_at", rfc3339_utc(sent_at))
        .end_object();
    JsonWriter item;
    item.begin_object()
        .member("type", "event")
        .member("length", static_cast<std::int64_t>(payload.size()))
        .end_object();
    // Newlines separate the envelope header, the item header and the payload. The length counts
    // the bytes of the payload alone, without the newline that follows it.
    return header.text() + "\n" + item.text() + "\n" + payload + "\n";
}

}  // namespace quellorn::platform::error_reporting
