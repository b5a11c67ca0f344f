/*
 * Builds the callbacks through which a supervisor reports to the page, each sending a named event
 * with JSON text. The closures own their emitter and diagnostics, so they can outlive the call
 * that made them.
 */
#include "memory/memory_events.hpp"

#include "json/writer.hpp"

namespace quellorn::memory {

// The views returned point at string literals and stay valid for the whole run.
std::string_view page_event_name(std::string_view server_event) {
    if (server_event == "memory.indexed") return "memory:indexed";
    if (server_event == "memory.deleted") return "memory:deleted";
    if (server_event == "memory.bulk_indexed") return "memory:bulk_indexed";
    return {};
}

EventSink emit_memory_event(PageEmitter emit, DiagnosticSink diagnostics) {
    return [emit = std::move(emit), diagnostics = std::move(diagnostics)](std::string_view event, const json::Value& payload) {
        const auto name = page_event_name(event);
        // "memory.Indexed", for example, ends here because of its capital letter.
        if (name.empty()) {
            diagnostics(Level::Warn, "memory.supervisor", "ignoring unknown stderr event: " + std::string(event));
            return;
        }
        emit(name, json::to_string(payload));
    };
}

FailureSink emit_subprocess_failed(PageEmitter emit) {
    return [emit = std::move(emit)](const SupervisorStatus& status) {
        std::string payload;
        write_json(payload, status);
        emit(kSubprocessFailedEvent, std::move(payload));
    };
}

}  // namespace quellorn::memory
