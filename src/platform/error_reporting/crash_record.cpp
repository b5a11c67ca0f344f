/*
 * Saves a crash to a file from inside the signal handler and loads such files again at a later
 * start. write_crash_record fills a fixed-size header on the stack, writes it, appends the memory
 * map of the process and renames the file at the end. read_pending_crashes takes the same layout
 * apart, drops what fails its checks and returns the newest records in time order. Both sides
 * share the magic bytes, the format number and the struct layout, so a change to one must be
 * matched in the other.
 */
#include "platform/error_reporting/crash_record.hpp"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace quellorn::platform::error_reporting {
namespace {

constexpr char kMagic[8] = {'Q', 'L', 'N', 'C', 'R', 'A', 'S', 'H'};
// Records with another number are deleted by read_pending_crashes, so this has to change whenever
// the layout of CrashRecordHeader does.
constexpr std::uint32_t kFormat = 1;

// Appends the decimal form of `value` at `out`; returns the new end. No library calls:
// this runs inside the signal handler.
char* append_decimal(char* out, std::uint64_t value) {
    // The largest 64-bit value has 20 digits, so 24 places are enough.
    char digits[24];
    int count = 0;
    // Digits come out lowest first: 305 is stored as 5, 0, 3 and then copied backwards. Testing at
    // the end of the loop makes 0 give one digit.
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) *out++ = digits[--count];
    return out;
}

// Like append_decimal, this neither adds a terminator nor checks the space left; the caller sizes
// the buffer and writes the final NUL.
char* append_text(char* out, const char* text) {
    while (*text) *out++ = *text++;
    return out;
}

// write may take only part of the data, so the loop carries on from where it stopped. An
// interrupted call is repeated; another error or a count of zero gives false, possibly with some
// bytes already in the file.
bool write_all(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

std::uint64_t program_counter(const void* ucontext) {
    if (ucontext == nullptr) return 0;
    const auto* context = static_cast<const ucontext_t*>(ucontext);
#if defined(__x86_64__)
    return static_cast<std::uint64_t>(context->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<std::uint64_t>(context->uc_mcontext.pc);
#else
    (void)context;
    return 0;
#endif
}

std::int64_t now_ms() {
    struct timespec ts {};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

}  // namespace

void write_crash_record(const CrashWriterSetup& setup, int signal, const siginfo_t* info, const void* ucontext) {
    // The record lives on the handler's stack (the alternate stack, sized for it): no heap.
    CrashRecordHeader header;
    // This also clears the unused frame slots, since the whole header goes to disk whatever
    // frame_count is.
    std::memset(&header, 0, sizeof header);
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.format = kFormat;
    header.signal = signal;
    header.code = info ? info->si_code : 0;
    header.fault_address = info ? reinterpret_cast<std::uint64_t>(info->si_addr) : 0;
    header.fault_pc = program_counter(ucontext);
    header.crash_time_ms = now_ms();
    header.app_start_ms = setup.app_start_ms;
    std::memcpy(header.release, setup.release, sizeof header.release);
    void* frames[kCrashFrameLimit];
    const int count = ::backtrace(frames, static_cast<int>(kCrashFrameLimit));
    header.frame_count = count > 0 ? static_cast<std::uint32_t>(count) : 0;
    for (std::uint32_t i = 0; i < header.frame_count; ++i) header.frames[i] = reinterpret_cast<std::uint64_t>(frames[i]);

    char partial[PATH_MAX + 64];
    char* end = append_text(partial, setup.folder);
    end = append_text(end, "/");
    end = append_decimal(end, static_cast<std::uint64_t>(header.crash_time_ms));
    end = append_text(end, "-");
    end = append_decimal(end, static_cast<std::uint64_t>(::getpid()));
    // Marks the end of "<time>-<pid>", which the final name reuses with the other suffix.
    char* stem_end = end;
    end = append_text(end, kCrashPartialSuffix);
    *end = '\0';

    // O_EXCL makes the call fail when the name is taken, so an existing file is not overwritten;
    // this crash then leaves no record.
    const int fd = ::open(partial, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    bool complete = write_all(fd, &header, sizeof header);
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    // The map is optional: if it cannot be opened or a read fails, the record is kept with
    // whatever was copied. Only a failed write or close discards it.
    if (complete && maps >= 0) {
        char buffer[4096];
        std::size_t copied = 0;
        for (;;) {
            const ssize_t got = ::read(maps, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            // Cuts the last chunk to fit: with 1,048,000 bytes copied, a read of 4096 adds just
            // 576 and reaches the limit of 1,048,576.
            const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(got), kCrashMapsLimit - copied);
            if (!write_all(fd, buffer, take)) {
                complete = false;
                break;
            }
            copied += take;
            if (copied == kCrashMapsLimit) break;
        }
    }
    if (maps >= 0) ::close(maps);
    // close can report a write error that surfaced late, so its result counts too.
    if (::close(fd) != 0) complete = false;
    if (!complete) {
        ::unlink(partial);
        return;
    }
    char final_name[PATH_MAX + 64];
    std::memcpy(final_name, partial, static_cast<std::size_t>(stem_end - partial));
    char* final_end = final_name + (stem_end - partial);
    final_end = append_text(final_end, kCrashRecordSuffix);
    *final_end = '\0';
    ::rename(partial, final_name);
}

std::vector<PendingCrash> read_pending_crashes(const std::filesystem::path& folder) {
    std::vector<PendingCrash> found;
    std::error_code ec;
    std::filesystem::directory_iterator entries(folder, ec);
    if (ec) return found;
    for (const auto& entry : entries) {
        const auto& path = entry.path();
        if (path.extension() == kCrashPartialSuffix) {
            std::filesystem::remove(path, ec);
            continue;
        }
        if (path.extension() != kCrashRecordSuffix || !entry.is_regular_file(ec)) continue;

        std::ifstream in(path, std::ios::binary);
        PendingCrash crash{path, {}, {}};
        // A file shorter than the header makes gcount fall short and is then handled as invalid.
        const bool header_read = in.read(reinterpret_cast<char*>(&crash.header), sizeof crash.header).gcount() ==
                                 static_cast<std::streamsize>(sizeof crash.header);
        // crash_event relies on these checks: it walks frame_count entries of frames and reads
        // release as a C string, so a larger count or a missing NUL would take it past the end of
        // those arrays.
        const bool valid = header_read && std::memcmp(crash.header.magic, kMagic, sizeof kMagic) == 0 &&
                           crash.header.format == kFormat && crash.header.frame_count <= kCrashFrameLimit &&
                           std::memchr(crash.header.release, '\0', sizeof crash.header.release) != nullptr;
        if (!valid) {
            in.close();
            std::filesystem::remove(path, ec);
            continue;
        }
        // The stream now stands just behind the header, so the rest of the file is the map text.
        crash.maps_text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (crash.maps_text.size() > kCrashMapsLimit) crash.maps_text.resize(kCrashMapsLimit);
        found.push_back(std::move(crash));
    }
    std::sort(found.begin(), found.end(), [](const PendingCrash& a, const PendingCrash& b) {
        return a.header.crash_time_ms < b.header.crash_time_ms;
    });
    if (found.size() > kCrashRecordsKept) {
        // With 20 records and 16 kept, surplus is 4: the first four, the oldest after the sort,
        // are deleted from disk and then from the list.
        const auto surplus = static_cast<std::ptrdiff_t>(found.size() - kCrashRecordsKept);
        for (auto it = found.begin(); it != found.begin() + surplus; ++it) std::filesystem::remove(it->file, ec);
        found.erase(found.begin(), found.begin() + surplus);
    }
    return found;
}

// An unlisted number gives a generic word and not null, so crash_event can assign the result to a
// string without a test.
const char* signal_name(int signal) {
    switch (signal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}

const char* signal_description(int signal) {
    switch (signal) {
        case SIGSEGV: return "Segmentation fault";
        case SIGBUS: return "Bus error";
        case SIGILL: return "Illegal instruction";
        case SIGFPE: return "Floating-point exception";
        case SIGABRT: return "Aborted";
        default: return "Fatal signal";
    }
}

}  // namespace quellorn::platform::error_reporting
