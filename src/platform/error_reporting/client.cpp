/*
 * Turns events into envelopes and queues them on the transport. The client is built before its
 * transport, because the transport's address and authentication header come from the client's own
 * dsn_. start hands the client out only once transport_ is set, which capture and flush rely on.
 * The start time and system details are read once, in the constructor.
 */
#include "platform/error_reporting/client.hpp"

#include <random>

#include "platform/error_reporting/release.hpp"

namespace quellorn::platform::error_reporting {

std::expected<std::unique_ptr<Client>, std::string> Client::start(Dsn dsn, ClientOptions options) {
    std::unique_ptr<Client> client(new Client(std::move(dsn), std::move(options)));
    TransportSettings settings;
    settings.url = client->dsn_.envelope_url();
    settings.auth_header = client->dsn_.auth_header(client_identity());
    settings.user_agent = client_identity();
    auto transport = Transport::start(std::move(settings));
    if (!transport) return std::unexpected(transport.error());
    client->transport_ = std::move(*transport);
    return client;
}

Client::Client(Dsn dsn, ClientOptions options)
    : dsn_(std::move(dsn)),
      options_(std::move(options)),
      start_time_(std::chrono::system_clock::now()),
      os_(read_os_info()) {}

Client::~Client() { close(); }

bool Client::capture(Event event, Transport::Completion done) {
    // A rate of 0.25 passes draws below 0.25, a rate of 0 passes none, and 1.0 skips the draw.
    if (options_.sample_rate < 1.0) {
        std::random_device device;
        if (std::uniform_real_distribution<double>(0.0, 1.0)(device) >= options_.sample_rate) return false;
    }
    if (event.event_id.empty()) event.event_id = new_event_id();
    // A time equal to the clock's epoch counts as not set.
    if (event.timestamp == std::chrono::system_clock::time_point{}) event.timestamp = std::chrono::system_clock::now();
    if (event.release.empty()) event.release = options_.release;
    if (event.environment.empty()) event.environment = options_.environment;
    if (event.app_start_time == std::chrono::system_clock::time_point{}) event.app_start_time = start_time_;
    event.os = os_;
    if (event.modules.empty()) event.modules = loaded_modules();
    return transport_->enqueue(make_envelope(event, dsn_.text(), std::chrono::system_clock::now()), std::move(done));
}

bool Client::flush(std::chrono::milliseconds timeout) { return transport_->flush(timeout); }

void Client::close() {
    // The test is needed because the destructor also runs for a client whose transport failed to
    // start.
    if (transport_) transport_->close(options_.shutdown_timeout);
}

}  // namespace quellorn::platform::error_reporting
