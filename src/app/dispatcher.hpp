// The single entry point of the page's command calls: finds the command by its
// exact name and runs it on the serial executor (synchronous and inline commands)
// or on the asynchronous runtime.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "app/async_runtime.hpp"
#include "app/command_call.hpp"
#include "app/managed_state.hpp"
#include "app/serial_executor.hpp"

namespace quellorn::app {

enum class RunMode { Synchronous, Asynchronous, Inline };

// What a command's wrapper may use besides its call.
struct CommandEnv {
    const StateRegistry& states;
    AsyncRuntime& runtime;
};

using CommandFn = void (*)(CommandCall call, const CommandEnv& env);

struct CommandEntry {
    std::string_view name;
    RunMode mode;
    CommandFn run;
};

class Dispatcher {
public:
    static constexpr std::size_t kMinNameLength = 4;
    static constexpr std::size_t kMaxNameLength = 32;

    Dispatcher(std::span<const CommandEntry> table, const StateRegistry& states, SerialExecutor& serial,
               AsyncRuntime& runtime);

    // True when `call.name` is a command: its reply has been or will be sent. False
    // when it is not; the call is released unanswered and the host rejects it.
    bool invoke_handler(CommandCall call);

    // The entry of exactly this name, or nullptr. Names outside 4..32 bytes are
    // refused before any comparison.
    const CommandEntry* find(std::string_view name) const;

private:
    std::array<std::vector<const CommandEntry*>, kMaxNameLength + 1> by_length_;
    CommandEnv env_;
    SerialExecutor& serial_;
    AsyncRuntime& runtime_;
};

// Every command of the program that has a body, in one fixed table.
std::span<const CommandEntry> command_table();

}  // namespace quellorn::app
