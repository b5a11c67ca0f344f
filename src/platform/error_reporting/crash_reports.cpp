#include "platform/error_reporting/crash_reports.hpp"

#include <signal.h>

#include <algorithm>
#include <cstdio>

namespace quellorn::platform::error_reporting {

Event crash_event(const PendingCrash& crash) {
    const CrashRecordHeader& header = crash.header;
    Event event;
    event.timestamp = std::chrono::system_clock::time_point(std::chrono::milliseconds(header.crash_time_ms));
    event.app_start_time = std::chrono::system_clock::time_point(std::chrono::milliseconds(header.app_start_ms));
    event.level = Level::Fatal;
    event.exception_type = signal_name(header.signal);
    event.exception_value = signal_description(header.signal);
    // Only a fault raised by the kernel (positive code) carries an address worth showing.
    if (header.code > 0 && header.signal != SIGABRT) {
        char where[40];
        std::snprintf(where, sizeof where, " at address 0x%llx", static_cast<unsigned long long>(header.fault_address));
        event.exception_value += where;
    }
    event.mechanism = "signalhandler";
    event.handled = false;
    event.signal = SignalDetails{header.signal, header.code, signal_name(header.signal)};

    // The innermost frames are the handler and the kernel's return trampoline; the crash
    // itself starts at the faulting instruction, when it can be found.
    const std::uint64_t* begin = header.frames;
    const std::uint64_t* end = header.frames + header.frame_count;
    if (header.fault_pc != 0) {
        const std::uint64_t* faulting = std::find(begin, end, header.fault_pc);
        if (faulting != end) begin = faulting;
    }
    event.frames.assign(begin, end);
    event.release = header.release;
    event.modules = parse_modules(crash.maps_text);
    return event;
}

void send_pending_crashes(Client& client, const std::filesystem::path& folder) {
    for (const PendingCrash& crash : read_pending_crashes(folder)) {
        client.capture(crash_event(crash), [file = crash.file](bool answered) {
            std::error_code ec;
            if (answered) std::filesystem::remove(file, ec);
        });
    }
}

}  // namespace quellorn::platform::error_reporting
