#include "platform/error_reporting/fatal_signals.hpp"

#include <execinfo.h>
#include <signal.h>

#include <array>
#include <atomic>
#include <cstring>

#include "platform/error_reporting/crash_record.hpp"

namespace quellorn::platform::error_reporting {
namespace {

constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t kAlternateStackSize = 128 * 1024;

// A signal handler receives no context of its own, so what it needs lives here, prepared
// before the handlers go in. There is one set of signal actions per process, hence one of
// these.
struct HandlerState {
    CrashWriterSetup setup;
    std::array<struct sigaction, kFatalSignals.size()> previous;
    std::atomic<bool> installed{false};
    std::atomic<bool> crashing{false};
};
HandlerState g_state;

void on_fatal_signal(int signal, siginfo_t* info, void* ucontext) {
    if (!g_state.crashing.exchange(true)) {
        write_crash_record(g_state.setup, signal, info, ucontext);
    } else {
        // Another thread is writing its record and will end the process when done; a second
        // record would only race with it.
        for (;;) ::pause();
    }
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(signal, &default_action, nullptr);
    // The signal is blocked while this handler runs, so it is delivered, with the default
    // action, as soon as the handler returns. A fault would also come back by itself when
    // the instruction runs again; a sent signal would not.
    ::raise(signal);
}

}  // namespace

std::expected<std::unique_ptr<FatalSignalHandlers>, std::string> FatalSignalHandlers::install(
    const std::filesystem::path& folder, std::string_view release, std::int64_t app_start_ms) {
    const std::string folder_text = folder.string();
    // Room for "/<time>-<pid>.partial" after the folder.
    if (folder_text.size() + 64 >= sizeof g_state.setup.folder)
        return std::unexpected(std::string("crash folder path too long"));
    if (release.size() >= sizeof g_state.setup.release) return std::unexpected(std::string("release name too long"));
    if (g_state.installed.exchange(true)) return std::unexpected(std::string("fatal signal handlers already installed"));

    std::memset(&g_state.setup, 0, sizeof g_state.setup);
    std::memcpy(g_state.setup.folder, folder_text.data(), folder_text.size());
    std::memcpy(g_state.setup.release, release.data(), release.size());
    g_state.setup.app_start_ms = app_start_ms;
    g_state.crashing = false;

    // The first backtrace() loads the unwinder library, which is no business for a signal
    // handler; do it now.
    void* warm_up[4];
    ::backtrace(warm_up, 4);

    std::unique_ptr<FatalSignalHandlers> handlers(new FatalSignalHandlers());
    handlers->installing_thread_ = std::this_thread::get_id();
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        handlers->alternate_stack_ = std::make_unique<char[]>(kAlternateStackSize);
        stack_t ours{};
        ours.ss_sp = handlers->alternate_stack_.get();
        ours.ss_size = kAlternateStackSize;
        handlers->alternate_stack_set_ = ::sigaltstack(&ours, nullptr) == 0;
    }

    struct sigaction action {};
    action.sa_sigaction = on_fatal_signal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // A second fault while the record is written ends the process at once instead of
    // re-entering the handler.
    sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals) sigaddset(&action.sa_mask, signal);
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i)
        ::sigaction(kFatalSignals[i], &action, &g_state.previous[i]);
    return handlers;
}

FatalSignalHandlers::~FatalSignalHandlers() {
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) ::sigaction(kFatalSignals[i], &g_state.previous[i], nullptr);
    if (alternate_stack_set_) {
        if (std::this_thread::get_id() == installing_thread_) {
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            ::sigaltstack(&off, nullptr);
        } else {
            // The stack still belongs to the installing thread, which may yet run a handler
            // on it; it must outlive that thread.
            (void)alternate_stack_.release();
        }
    }
    g_state.installed = false;
}

}  // namespace quellorn::platform::error_reporting
