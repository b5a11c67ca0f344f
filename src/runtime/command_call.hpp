// One command call as the host hands it to the dispatcher, and its one-shot reply.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/app_handle.hpp"
#include "json/value.hpp"

namespace quellorn::runtime {

// The answer of a call: success carries the result as compact JSON text, failure a
// JSON value (a string for text errors, an object for typed error payloads).
struct Reply {
    bool ok = false;
    std::string success_json;  // when ok
    json::Value failure;       // when !ok
};

// Answers a call exactly once. Answering consumes the channel; a channel that is
// destroyed without an answer tells its owner nothing (the host treats that as a
// dropped call), which only happens for names the dispatcher does not know.
class ReplyChannel {
public:
    using Sink = std::function<void(Reply)>;

    ReplyChannel() = default;
    explicit ReplyChannel(Sink sink) : sink_(std::move(sink)) {}
    ReplyChannel(ReplyChannel&&) noexcept = default;
    ReplyChannel& operator=(ReplyChannel&&) noexcept = default;
    ReplyChannel(const ReplyChannel&) = delete;
    ReplyChannel& operator=(const ReplyChannel&) = delete;

    void succeed(std::string json_text) && { send({true, std::move(json_text), {}}); }
    void fail(json::Value value) && { send({false, {}, std::move(value)}); }
    bool answered() const { return !sink_; }

private:
    void send(Reply r) {
        if (!sink_) return;
        auto sink = std::exchange(sink_, nullptr);
        sink(std::move(r));
    }
    Sink sink_;
};

// The call's arguments: normally a JSON object; a raw byte body is possible on the
// bridge protocol and every argument lookup answers it with its own error text.
using CallArguments = std::variant<json::Value, std::vector<std::uint8_t>>;

struct CommandCall {
    std::string name;
    CallArguments arguments;
    AppHandlePtr app;
    ReplyChannel reply;
};

}  // namespace quellorn::runtime
