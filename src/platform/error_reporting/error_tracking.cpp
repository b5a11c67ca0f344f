/*
 * Switches error reporting on and off for the process and offers a direct call for a fatal
 * failure. init_error_tracking parses the address, starts a client, binds it, queues old crash
 * records and installs the handlers. The guard it returns takes all this down again in its
 * destructor. report_fatal looks up the bound client, so it has an effect only while one is bound.
 */
#include "platform/error_reporting/error_tracking.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/error_reporting/client.hpp"
#include "platform/error_reporting/crash_folder.hpp"
#include "platform/error_reporting/crash_reports.hpp"
#include "platform/error_reporting/dsn.hpp"
#include "platform/error_reporting/fatal_signals.hpp"
#include "platform/error_reporting/frames.hpp"
#include "platform/error_reporting/hub.hpp"
#include "platform/error_reporting/release.hpp"
#include "platform/error_reporting/terminate_handler.hpp"
#include "util/utf8.hpp"

namespace quellorn::platform {

using namespace error_reporting;

namespace {

constexpr const char* kDsnVariable = "QUELLORN_SENTRY_DSN";

std::string environment_name() {
    const char* name = std::getenv("SENTRY_ENVIRONMENT");
    if (name != nullptr && name[0] != '\0' && util::is_valid_utf8(name)) return name;
    return "production";
}

std::int64_t to_unix_ms(std::chrono::system_clock::time_point when) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
}

}  // namespace

ErrorReportGuard::~ErrorReportGuard() {
    // The handlers go first and the binding next, so these routes to the client are shut before
    // close is called.
    signal_handlers_.reset();
    terminate_handler_.reset();
    unbind_client(client_.get());
    if (client_) client_->close();
}

std::unique_ptr<ErrorReportGuard> init_error_tracking() {
    const char* value = std::getenv(kDsnVariable);
    if (value == nullptr || value[0] == '\0' || !util::is_valid_utf8(value)) return nullptr;

    auto dsn = parse_dsn(value);
    if (!dsn) {
        // The value itself is not echoed: it holds the project's key.
        std::fprintf(stderr, "quellorn: error reporting off: %s is not a report address (%s)\n", kDsnVariable,
                     dsn.error().c_str());
        return nullptr;
    }
    // Tested before Client::start so that a second call does not start another client; the result
    // of bind_client below still decides.
    if (bound_client()) return nullptr;

    ClientOptions options;
    options.release = release_name();
    options.environment = environment_name();
    auto started = Client::start(std::move(*dsn), std::move(options));
    if (!started) {
        std::fprintf(stderr, "quellorn: error reporting off: %s\n", started.error().c_str());
        return nullptr;
    }

    std::unique_ptr<ErrorReportGuard> guard(new ErrorReportGuard());
    guard->client_ = std::move(*started);
    // Returning here destroys the guard, whose destructor closes the client just started.
    if (!bind_client(guard->client_)) return nullptr;

    // Trouble with the folder or the signal handlers costs only the crash records; the client and
    // the terminate handler stay in use.
    if (auto folder = prepare_crash_folder(); folder) {
        // This has to run before install: reading the folder deletes .partial files, and one of
        // those could be a record this process is writing.
        send_pending_crashes(*guard->client_, *folder);
        auto handlers =
            FatalSignalHandlers::install(*folder, release_name(), to_unix_ms(guard->client_->start_time()));
        if (handlers)
            guard->signal_handlers_ = std::move(*handlers);
        else
            std::fprintf(stderr, "quellorn: crashes will not be reported: %s\n", handlers.error().c_str());
    } else {
        std::fprintf(stderr, "quellorn: crashes will not be reported: %s\n", folder.error().c_str());
    }
    guard->terminate_handler_ = TerminateHandler::install();
    return guard;
}

void report_fatal(std::string_view message) {
    auto client = bound_client();
    if (!client) return;
    Event event;
    event.level = Level::Fatal;
    event.exception_type = "FatalError";
    event.exception_value = std::string(message);
    event.mechanism = "report_fatal";
    event.handled = false;
    event.frames = current_frames(0);
    // If capture returns false, the wait is skipped.
    if (client->capture(std::move(event))) client->flush(client->options().shutdown_timeout);
}

}  // namespace quellorn::platform
