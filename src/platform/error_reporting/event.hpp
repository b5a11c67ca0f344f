// One error event and its envelope, in the form the Sentry protocol (version 7) reads.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/error_reporting/system_info.hpp"

namespace quellorn::platform::error_reporting {

enum class Level { Error, Fatal };

struct SignalDetails {
    int number = 0;
    int code = 0;
    std::string name;  // "SIGSEGV"
};

struct Event {
    std::string event_id;  // 32 lower-case hex digits
    std::chrono::system_clock::time_point timestamp;
    Level level = Level::Error;

    std::string exception_type;
    std::string exception_value;
    std::string mechanism;  // how it was caught: "report_fatal", "terminate", "signalhandler"
    bool handled = false;
    std::optional<SignalDetails> signal;
    // Return addresses as backtrace() gives them: innermost first.
    std::vector<std::uint64_t> frames;

    std::string release;
    std::string environment;
    std::chrono::system_clock::time_point app_start_time;
    OsInfo os;
    std::vector<Module> modules;
};

// A new random event id (UUID v4 without dashes).
std::string new_event_id();

std::string event_to_json(const Event& event);

// Envelope with one event item: header line, item header line, payload line.
std::string make_envelope(const Event& event, const std::string& dsn_text,
                          std::chrono::system_clock::time_point sent_at);

}  // namespace quellorn::platform::error_reporting
