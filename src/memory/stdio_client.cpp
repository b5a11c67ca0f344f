/*
 * Pairs JSON-RPC responses with waiting requests by id. A request puts a slot into the shared map,
 * writes its line and blocks on the slot; the reader thread takes the slot out of the map and
 * delivers the outcome into it. Whoever removes a slot decides how its request ends: the reader
 * with an answer or a closed stream, the request with a time-out. The reader locks a slot while it
 * holds the map's lock, so a request must let go of its slot's lock before it takes the map's.
 */
#include "memory/stdio_client.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "json/writer.hpp"
#include "memory/rpc_records.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace quellorn::memory {

namespace {
constexpr std::string_view kTarget = "memory.stdio";
}

// Stores the outcome under the lock that the waiter's test also runs under, so an answer that
// comes before the wait begins is still seen.
void StdioClient::Slot::deliver(std::expected<json::Value, McpError> value) {
    {
        std::lock_guard lock(mutex);
        outcome = std::move(value);
    }
    ready.notify_all();
}

StdioClient::StdioClient(util::UniqueFd child_stdin, util::UniqueFd child_stdout, DiagnosticSink diagnostics,
                         std::chrono::milliseconds timeout)
    : stdin_(std::move(child_stdin)),
      timeout_(timeout),
      pending_(std::make_shared<Pending>()),
      stop_(std::make_shared<StopSignal>()) {
    reader_ = std::thread(read_loop, std::move(child_stdout), pending_, stop_, std::move(diagnostics));
}

StdioClient::~StdioClient() {
    {
        // Waits for a write in progress, so the descriptor is not closed in the middle of a line.
        std::lock_guard lock(stdin_mutex_);
        stdin_.reset();
    }
    stop_->raise();
    if (reader_.joinable()) reader_.join();
}

void StdioClient::read_loop(util::UniqueFd out, std::shared_ptr<Pending> pending, std::shared_ptr<StopSignal> stop,
                            DiagnosticSink diagnostics) {
    LineReader reader(std::move(out), *stop);
    while (auto raw = reader.next()) {
        if (!util::is_valid_utf8(*raw)) {
            diagnostics(Level::Warn, kTarget, "read error: stream did not contain valid UTF-8");
            break;
        }
        const std::string_view line = util::trim(*raw);
        if (line.empty()) continue;
        auto response = json::read_text<JsonRpcResponse>(line);
        if (!response) {
            diagnostics(Level::Warn, kTarget,
                        "non-JSON line from child: " + response.error().to_string() + ": " + std::string(line));
            continue;
        }
        const auto id = routable_id(*response);
        if (!id) continue;  // notifications and requests from the child end up here
        // Held until the outcome is in the slot: a request that later finds its id gone from the
        // map can count on its answer being there.
        std::lock_guard lock(pending->mutex);
        auto found = pending->slots.find(*id);
        // An answer that comes after its request timed out finds no slot and is dropped.
        if (found == pending->slots.end()) continue;
        auto slot = std::move(found->second);
        pending->slots.erase(found);
        if (response->error) slot->deliver(std::unexpected(McpError::rpc(response->error->code, response->error->message)));
        else slot->deliver(response->result ? std::move(*response->result) : json::Value());
    }
    if (reader.end() == LineReader::End::Failed) diagnostics(Level::Warn, kTarget, "read error: " + reader.error());
    // However the loop ended, the requests still waiting fail now instead of running into their
    // time-outs.
    std::lock_guard lock(pending->mutex);
    for (auto& [id, slot] : pending->slots) slot->deliver(std::unexpected(McpError::transport("child stdout closed")));
    pending->slots.clear();
}

// Holds the lock for the whole line, so lines of concurrent requests do not mix. A write may take
// only a part: if 60 of 100 bytes went out, the next round sends the other 40.
std::expected<void, McpError> StdioClient::write_line(const std::string& line) {
    std::lock_guard lock(stdin_mutex_);
    std::string_view rest = line;
    while (!rest.empty()) {
        if (!stdin_) return std::unexpected(McpError::io("the child's input is closed"));
        const ssize_t n = ::write(stdin_.get(), rest.data(), rest.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            return std::unexpected(McpError::io(std::string(std::strerror(e)) + " (os error " + std::to_string(e) + ")"));
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

std::expected<json::Value, McpError> StdioClient::request(std::string_view method, const json::Value& params) {
    const std::uint64_t id = next_id_.fetch_add(1);
    auto slot = std::make_shared<Slot>();
    {
        std::lock_guard lock(pending_->mutex);
        // Registered before the line is written, because the answer can arrive before write_line
        // returns.
        pending_->slots.emplace(id, slot);
    }
    std::string line = R"({"jsonrpc":"2.0","id":)";
    json::write_u64(line, id);
    line += R"(,"method":)";
    json::escape_text(line, method);
    line += R"(,"params":)";
    json::write_value(line, params);
    line += "}\n";
    if (auto written = write_line(line); !written) {
        std::lock_guard lock(pending_->mutex);
        pending_->slots.erase(id);
        return std::unexpected(written.error());
    }

    std::unique_lock wait(slot->mutex);
    if (slot->ready.wait_for(wait, timeout_, [&] { return slot->outcome.has_value(); })) return std::move(*slot->outcome);
    wait.unlock();
    {
        std::lock_guard lock(pending_->mutex);
        // Erasing one entry means the reader had not claimed the id, so the time-out stands. Zero
        // means the reader was first, and its outcome is returned instead.
        if (pending_->slots.erase(id) == 1) {
            return std::unexpected(McpError::timeout(static_cast<std::uint64_t>(timeout_.count())));
        }
    }
    // The answer was being delivered as the time ran out: it is there now.
    wait.lock();
    slot->ready.wait(wait, [&] { return slot->outcome.has_value(); });
    return std::move(*slot->outcome);
}

}  // namespace quellorn::memory
