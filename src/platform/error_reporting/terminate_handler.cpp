#include "platform/error_reporting/terminate_handler.hpp"

#include <cxxabi.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <typeinfo>

#include "platform/error_reporting/frames.hpp"
#include "platform/error_reporting/hub.hpp"

namespace quellorn::platform::error_reporting {
namespace {

// std::set_terminate takes a plain function, so the handler to chain to has to live here.
std::atomic<std::terminate_handler> g_previous{nullptr};
std::atomic<bool> g_terminating{false};

std::string demangled(const char* name) {
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && readable != nullptr ? readable : name;
    std::free(readable);
    return result;
}

void describe_current_exception(Event& event) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (type == nullptr) {
        event.exception_type = "std::terminate";
        event.exception_value = "terminate called without an active exception";
        return;
    }
    event.exception_type = demangled(type->name());
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& error) {
        event.exception_value = error.what();
    } catch (...) {
        event.exception_value = "uncaught exception of type " + event.exception_type;
    }
}

void report_termination() {
    auto client = bound_client();
    if (!client) return;
    Event event;
    event.level = Level::Fatal;
    event.mechanism = "terminate";
    event.handled = false;
    describe_current_exception(event);
    // Leave out report_termination and on_terminate themselves.
    event.frames = current_frames(2);
    if (client->capture(std::move(event))) client->flush(client->options().shutdown_timeout);

    // The abort that follows is the same failure: keep the fatal-signal integration from
    // recording it a second time.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(SIGABRT, &default_action, nullptr);
}

[[noreturn]] void on_terminate() {
    // A failure inside the report that calls std::terminate again ends the process at once.
    thread_local bool reporting = false;
    if (reporting) std::abort();
    if (g_terminating.exchange(true)) {
        // Another thread is reporting its own termination and ends the process when done.
        for (;;) ::pause();
    }
    reporting = true;
    try {
        report_termination();
    } catch (...) {
    }
    if (std::terminate_handler previous = g_previous.load(); previous != nullptr && previous != on_terminate)
        previous();
    std::abort();
}

}  // namespace

std::unique_ptr<TerminateHandler> TerminateHandler::install() {
    g_previous = std::set_terminate(on_terminate);
    return std::unique_ptr<TerminateHandler>(new TerminateHandler());
}

TerminateHandler::~TerminateHandler() {
    std::set_terminate(g_previous.load());
    g_previous = nullptr;
}

}  // namespace quellorn::platform::error_reporting
