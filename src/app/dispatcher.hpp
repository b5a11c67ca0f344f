// The single entry point of the page's command calls: finds the command by its
// exact name and runs it in the serial lane its entry names (synchronous and
// inline commands) or on the asynchronous runtime.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/managed_state.hpp"
#include "app/serial_lanes.hpp"
#include "runtime/async_runtime.hpp"
#include "runtime/command_call.hpp"

namespace quellorn::app {

enum class RunMode { Synchronous, Asynchronous, Inline };

// The serial lane of a synchronous or inline command: commands of one lane
// answer in their arrival order, lanes run side by side. With `per_argument`,
// each value of that text argument has a lane of its own within the area (a
// terminal session's input keeps its order without waiting for another's).
struct Lane {
    std::string_view area;
    std::string_view per_argument = {};
    // The body never waits (no lock held by others, no file, no other program): it
    // runs on the calling thread, so no queue anywhere stands between the call and
    // its answer.
    bool on_caller_thread = false;
};

struct CommandEntry;

// What a command's body may use besides its call.
struct CommandEnv {
    const StateRegistry& states;
    runtime::AsyncRuntime& runtime;
    const CommandEntry& entry;
};

using CommandFn = void (*)(runtime::CommandCall call, const CommandEnv& env);

struct CommandEntry {
    std::string_view name;
    RunMode mode;
    CommandFn run;
    Lane lane = {};
    // The time limit of a command that races its work against one.
    std::optional<std::chrono::milliseconds> limit = {};
};

class Dispatcher {
public:
    static constexpr std::size_t kMinNameLength = 4;
    static constexpr std::size_t kMaxNameLength = 32;

    Dispatcher(std::span<const CommandEntry> table, const StateRegistry& states, SerialLanes& lanes,
               runtime::AsyncRuntime& runtime);

    // True when `call.name` is a command: its reply has been or will be sent. False
    // when it is not; the call is released unanswered and the host rejects it.
    bool invoke_handler(runtime::CommandCall call);

    // The entry of exactly this name, or nullptr. Names outside 4..32 bytes are
    // refused before any comparison.
    const CommandEntry* find(std::string_view name) const;

    // The serial lane a call of `entry` waits in.
    static std::string lane_of(const CommandEntry& entry, const runtime::CommandCall& call);

private:
    std::array<std::vector<const CommandEntry*>, kMaxNameLength + 1> by_length_;
    const StateRegistry& states_;
    SerialLanes& lanes_;
    runtime::AsyncRuntime& runtime_;
};

// Every command of the program that has a body, in one fixed table.
std::span<const CommandEntry> command_table();

}  // namespace quellorn::app
