// The record a fatal signal leaves on disk for the next start to send. It is written from
// inside a signal handler, so its layout is fixed and everything it needs is allocated
// before any crash happens.
#pragma once

#include <signal.h>

#include <climits>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace quellorn::platform::error_reporting {

inline constexpr std::size_t kCrashFrameLimit = 64;
// The copy of /proc/self/maps kept with the record: enough for several hundred libraries.
inline constexpr std::size_t kCrashMapsLimit = 1 << 20;
inline constexpr std::size_t kCrashRecordsKept = 16;
inline constexpr char kCrashRecordSuffix[] = ".crash";
inline constexpr char kCrashPartialSuffix[] = ".partial";

struct CrashRecordHeader {
    char magic[8];
    std::uint32_t format;
    std::int32_t signal;
    std::int32_t code;
    std::uint32_t frame_count;
    std::uint64_t fault_address;
    std::uint64_t fault_pc;  // 0 where the machine context is not understood
    std::int64_t crash_time_ms;
    std::int64_t app_start_ms;
    char release[64];
    std::uint64_t frames[kCrashFrameLimit];
};
// The map text of the crashed process follows the header up to the end of the file.

// What the signal handler needs, filled in before the handler is installed.
struct CrashWriterSetup {
    char folder[PATH_MAX];  // no trailing slash
    char release[64];
    std::int64_t app_start_ms;
};

// Async-signal-safe: writes "<folder>/<time>-<pid>.partial" and renames it to ".crash" once
// complete, so a reader never sees half a record.
void write_crash_record(const CrashWriterSetup& setup, int signal, const siginfo_t* info, const void* ucontext);

struct PendingCrash {
    std::filesystem::path file;
    CrashRecordHeader header;
    std::string maps_text;
};

// The complete records in `folder`, oldest first, at most kCrashRecordsKept of them. The
// caller deletes each once the server has it. Deleted on the way: files that cannot be
// records, files left half-written by a crash while writing, and records beyond the newest
// kCrashRecordsKept (a server that stays out of reach must not make the folder grow without
// end).
std::vector<PendingCrash> read_pending_crashes(const std::filesystem::path& folder);

// Short name and description of a fatal signal ("SIGSEGV", "Segmentation fault").
const char* signal_name(int signal);
const char* signal_description(int signal);

}  // namespace quellorn::platform::error_reporting
