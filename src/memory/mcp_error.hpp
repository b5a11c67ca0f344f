// The error of the whole memory service core: the client that talks to a memory
// server, the supervisor that runs it, and the memory commands. The page only
// ever sees its text.
#pragma once

#include <cstdint>
#include <string>

namespace quellorn::memory {

struct [[nodiscard]] McpError {
    enum class Kind { NotRunning, Io, Transport, Rpc, Timeout };

    Kind kind = Kind::Io;
    std::string text;        // Io, Transport: the detail; Rpc: the message
    std::int32_t code = 0;   // Rpc
    std::uint64_t millis = 0;  // Timeout

    static McpError not_running() { return {Kind::NotRunning, {}, 0, 0}; }
    static McpError io(std::string detail) { return {Kind::Io, std::move(detail), 0, 0}; }
    static McpError transport(std::string detail) { return {Kind::Transport, std::move(detail), 0, 0}; }
    static McpError rpc(std::int32_t code, std::string message) { return {Kind::Rpc, std::move(message), code, 0}; }
    static McpError timeout(std::uint64_t ms) { return {Kind::Timeout, {}, 0, ms}; }

    // "subprocess not running", "subprocess io: …", "rpc transport: …",
    // "rpc error <code>: <message>", "response timeout after <ms> ms".
    std::string display() const;
};

}  // namespace quellorn::memory
