// Handlers for the signals that end the program on a fault (SIGSEGV, SIGBUS, SIGILL, SIGFPE,
// SIGABRT): each writes a crash record, puts the default action back and raises the signal
// again, so the process still ends the way it would have without us.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace quellorn::platform::error_reporting {

class FatalSignalHandlers {
public:
    // Fails when handlers are installed already or `folder` is too long for the record path.
    [[nodiscard]]
    static std::expected<std::unique_ptr<FatalSignalHandlers>, std::string> install(
        const std::filesystem::path& folder, std::string_view release, std::int64_t app_start_ms);

    // Puts back the actions (and the alternate signal stack) that were there before.
    ~FatalSignalHandlers();

    FatalSignalHandlers(const FatalSignalHandlers&) = delete;
    FatalSignalHandlers& operator=(const FatalSignalHandlers&) = delete;

private:
    FatalSignalHandlers() = default;

    // A stack overflow leaves no room to run a handler on the faulting stack, so the
    // installing (main) thread gets a separate one.
    std::unique_ptr<char[]> alternate_stack_;
    bool alternate_stack_set_ = false;
    std::thread::id installing_thread_;
};

}  // namespace quellorn::platform::error_reporting
