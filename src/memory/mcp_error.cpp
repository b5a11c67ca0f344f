/*
 * Turns an error into its text by kind, using only the fields that kind fills: rpc(-5, "x") reads
 * "rpc error -5: x".
 */
#include "memory/mcp_error.hpp"

namespace quellorn::memory {

std::string McpError::display() const {
    switch (kind) {
        case Kind::NotRunning: return "subprocess not running";
        case Kind::Io: return "subprocess io: " + text;
        case Kind::Transport: return "rpc transport: " + text;
        case Kind::Rpc: return "rpc error " + std::to_string(code) + ": " + text;
        case Kind::Timeout: return "response timeout after " + std::to_string(millis) + " ms";
    }
    return text;
}

}  // namespace quellorn::memory
