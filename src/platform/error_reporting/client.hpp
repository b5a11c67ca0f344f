// The running report client: fills in what every event carries and hands envelopes to the
// transport.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <string>

#include "platform/error_reporting/dsn.hpp"
#include "platform/error_reporting/event.hpp"
#include "platform/error_reporting/transport.hpp"

namespace quellorn::platform::error_reporting {

struct ClientOptions {
    std::string release;
    std::string environment = "production";
    // Share of error events sent.
    double sample_rate = 1.0;
    // Share of transactions traced. This client sends no transactions; the value is kept so
    // that the options say what the program asked for.
    double traces_sample_rate = 0.1;
    // How long closing the client may wait for queued reports.
    std::chrono::milliseconds shutdown_timeout{2000};
};

class Client {
public:
    [[nodiscard]] static std::expected<std::unique_ptr<Client>, std::string> start(Dsn dsn, ClientOptions options);

    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    ~Client();

    // Completes the event (id, time, release, environment, system context and modules, each
    // only where the caller left it empty) and queues it. False when it was not queued:
    // sampled out, queue full or client closed; `done` is not called then.
    bool capture(Event event, Transport::Completion done = {});

    // Waits for queued reports, at most `timeout`; true when all went out.
    bool flush(std::chrono::milliseconds timeout);

    // Sends what is queued within the shutdown time-out, then stops.
    void close();

    const ClientOptions& options() const { return options_; }
    std::chrono::system_clock::time_point start_time() const { return start_time_; }

private:
    Client(Dsn dsn, ClientOptions options);

    Dsn dsn_;
    ClientOptions options_;
    std::chrono::system_clock::time_point start_time_;
    OsInfo os_;
    std::unique_ptr<Transport> transport_;
};

}  // namespace quellorn::platform::error_reporting
