// What the page hears of the memory servers: their event lines as
// "memory:indexed", "memory:deleted" and "memory:bulk_indexed", and a supervisor
// giving up as "memory.subprocess.failed". The names carry no hive: listeners
// hear every hive's server.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "memory/diagnostics.hpp"
#include "memory/stderr_pump.hpp"
#include "memory/supervisor.hpp"

namespace quellorn::memory {

// Sends one event with its payload as compact JSON text to every page listener.
using PageEmitter = std::function<void(std::string_view event, std::string payload_json)>;

inline constexpr std::string_view kSubprocessFailedEvent = "memory.subprocess.failed";

// The page's name for a server event ("memory.indexed" -> "memory:indexed"); empty
// for a name that is not one of the three, compared byte for byte.
std::string_view page_event_name(std::string_view server_event);

// The event sink of a supervisor: relays the three known events unchanged and
// drops any other with a warning "ignoring unknown stderr event: <name>".
EventSink emit_memory_event(PageEmitter emit, DiagnosticSink diagnostics);

// The failure sink of a supervisor.
FailureSink emit_subprocess_failed(PageEmitter emit);

}  // namespace quellorn::memory
