// Error reports to a server that speaks the Sentry protocol, switched on by the environment
// variable QUELLORN_SENTRY_DSN. Only failures that stop the program are reported: an
// exception nothing caught, a fatal signal (sent at the next start), and report_fatal.
#pragma once

#include <memory>
#include <string_view>

namespace quellorn::platform {

namespace error_reporting {
class Client;
class FatalSignalHandlers;
class TerminateHandler;
}  // namespace error_reporting

// Holds the running report client. Releasing it removes the integrations and sends the
// reports still queued, waiting at most the shutdown time-out (2 s), so a server out of
// reach never holds the exit longer than that.
class ErrorReportGuard {
public:
    ~ErrorReportGuard();
    ErrorReportGuard(const ErrorReportGuard&) = delete;
    ErrorReportGuard& operator=(const ErrorReportGuard&) = delete;

private:
    friend std::unique_ptr<ErrorReportGuard> init_error_tracking();
    ErrorReportGuard() = default;

    std::shared_ptr<error_reporting::Client> client_;
    std::unique_ptr<error_reporting::TerminateHandler> terminate_handler_;
    std::unique_ptr<error_reporting::FatalSignalHandlers> signal_handlers_;
};

// Reads QUELLORN_SENTRY_DSN. Unset, empty or not UTF-8: null, and nothing else happens. Not a
// report address: null, after one line on standard error. Otherwise starts the client,
// installs the integrations, queues the crash records left by earlier runs and returns the
// guard to hold for the whole run. Also null while another guard exists.
std::unique_ptr<ErrorReportGuard> init_error_tracking();

// Reports a failure that is about to stop the program (level fatal, the message as the
// exception value) and waits until it is sent, at most the shutdown time-out, since the
// caller exits next. Does nothing while reporting is off.
void report_fatal(std::string_view message);

}  // namespace quellorn::platform
