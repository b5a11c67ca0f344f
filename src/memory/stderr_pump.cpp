/*
 * Splits the child's standard error into lines on one thread and hands each line to the event sink
 * or to the diagnostics. The thread owns the descriptor and both sinks; it shares only the stop
 * signal with the object.
 */
#include "memory/stderr_pump.hpp"

#include "memory/rpc_records.hpp"
#include "util/utf8.hpp"

namespace quellorn::memory {

namespace {

constexpr std::string_view kTarget = "memory.child.stderr";

void pump(util::UniqueFd fd, std::shared_ptr<StopSignal> stop, EventSink on_event, DiagnosticSink diagnostics) {
    LineReader reader(std::move(fd), *stop);
    while (auto line = reader.next()) {
        // A line that is not UTF-8 ends the thread, so nothing printed after it is relayed.
        if (!util::is_valid_utf8(*line)) return;
        if (line->ends_with('\r')) line->pop_back();
        auto outcome = read_event_line(*line);
        switch (outcome.kind) {
            case EventLineOutcome::Kind::Event: on_event(outcome.event.event, outcome.event.payload); break;
            case EventLineOutcome::Kind::Malformed:
                diagnostics(Level::Warn, kTarget, "malformed event line: " + outcome.error + " (raw=" + outcome.raw + ")");
                break;
            case EventLineOutcome::Kind::NotEvent: diagnostics(Level::Info, kTarget, *line); break;
        }
    }
}

}  // namespace

StderrPump::StderrPump(util::UniqueFd child_stderr, EventSink on_event, DiagnosticSink diagnostics)
    : stop_(std::make_shared<StopSignal>()) {
    thread_ = std::thread(pump, std::move(child_stderr), stop_, std::move(on_event), std::move(diagnostics));
}

// Joins the thread that runs the sinks, so a sink must not destroy the pump it is called from.
StderrPump::~StderrPump() {
    stop();
    if (thread_.joinable()) thread_.join();
}

void StderrPump::stop() { stop_->raise(); }

}  // namespace quellorn::memory
