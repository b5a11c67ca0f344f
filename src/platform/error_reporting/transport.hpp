// Sends envelopes to the report server, one at a time, from a thread of its own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace quellorn::platform::error_reporting {

struct TransportSettings {
    std::string url;
    std::string auth_header;  // value of X-Sentry-Auth
    std::string user_agent;
    // A single send never takes longer than this, so a slow server cannot pile reports up.
    std::chrono::milliseconds request_timeout{30'000};
    std::chrono::milliseconds connect_timeout{10'000};
    // Reports beyond this many waiting are dropped rather than held in memory.
    std::size_t max_queued = 64;
};

class Transport {
public:
    // Called on the transport thread when a report is finished with: `answered` is true
    // when the server sent an HTTP response (whatever its status), false when it could not
    // be reached or the report was dropped at shutdown.
    using Completion = std::function<void(bool answered)>;

    [[nodiscard]] static std::expected<std::unique_ptr<Transport>, std::string> start(TransportSettings settings);
    ~Transport();  // close() with no grace period when it was not called before

    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // False when the queue is full or the transport is closing; `done` is not called then.
    bool enqueue(std::string envelope, Completion done = {});

    // Waits until every queued report has been sent or `timeout` has passed; true when
    // everything went out.
    bool flush(std::chrono::milliseconds timeout);

    // Sends what is queued, for at most `timeout`, then abandons whatever is left (even a
    // send in progress) and stops the thread. Later calls do nothing.
    void close(std::chrono::milliseconds timeout);

private:
    struct Item {
        std::string envelope;
        Completion done;
    };
    struct CurlHandles;

    explicit Transport(TransportSettings settings);
    void run();
    bool send(const std::string& envelope);
    // The time left before an abandoned shutdown, or nullopt while not closing.
    std::optional<std::chrono::milliseconds> time_left_locked() const;

    TransportSettings settings_;
    std::unique_ptr<CurlHandles> curl_;

    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable idle_;
    std::deque<Item> queue_;
    bool sending_ = false;
    bool closing_ = false;
    std::chrono::steady_clock::time_point deadline_;

    std::thread thread_;
};

}  // namespace quellorn::platform::error_reporting
