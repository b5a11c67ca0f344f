// The program's half of a JSON-RPC conversation with a child over its standard
// streams, one JSON text per line. Requests may be sent from many threads at once;
// each waits for the response with its id, up to the client's time-out counted
// from when its line was written. A thread of the client's reads the responses.
// The client knows no method: it carries a name and parameters and returns the
// result.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "json/value.hpp"
#include "memory/diagnostics.hpp"
#include "memory/line_reader.hpp"
#include "memory/mcp_error.hpp"
#include "util/unique_fd.hpp"

namespace quellorn::memory {

inline constexpr std::chrono::milliseconds kRequestTimeout{30000};

class StdioClient {
public:
    // Takes over the child's standard input and output and starts reading.
    StdioClient(util::UniqueFd child_stdin, util::UniqueFd child_stdout, DiagnosticSink diagnostics,
                std::chrono::milliseconds timeout = kRequestTimeout);
    // Closes the child's input, stops reading and fails what still waits.
    ~StdioClient();
    StdioClient(const StdioClient&) = delete;
    StdioClient& operator=(const StdioClient&) = delete;

    // Sends {"jsonrpc":"2.0","id":N,"method":…,"params":…} and waits for the
    // answer: its result (null when it had none), or Io (writing failed), Rpc (the
    // child answered an error), Transport (the child's output ended) or Timeout.
    [[nodiscard]] std::expected<json::Value, McpError> request(std::string_view method, const json::Value& params);

private:
    struct Slot {
        std::mutex mutex;
        std::condition_variable ready;
        std::optional<std::expected<json::Value, McpError>> outcome;
        void deliver(std::expected<json::Value, McpError> value);
    };
    struct Pending {
        std::mutex mutex;
        std::map<std::uint64_t, std::shared_ptr<Slot>> slots;
    };

    static void read_loop(util::UniqueFd out, std::shared_ptr<Pending> pending, std::shared_ptr<StopSignal> stop,
                          DiagnosticSink diagnostics);
    [[nodiscard]] std::expected<void, McpError> write_line(const std::string& line);

    std::mutex stdin_mutex_;
    util::UniqueFd stdin_;
    std::atomic<std::uint64_t> next_id_{1};
    std::chrono::milliseconds timeout_;
    std::shared_ptr<Pending> pending_;
    std::shared_ptr<StopSignal> stop_;
    std::thread reader_;
};

}  // namespace quellorn::memory
