// Reads a memory server's standard error on a thread of its own: event lines
// ("@@QUELLORN_EVENT@@" and {"event", "payload"}) go to the event sink one at a
// time, in the order printed; other lines are diagnostics. Stopping it (or letting
// go of it) ends the thread even while the pipe stays open.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "json/value.hpp"
#include "memory/diagnostics.hpp"
#include "memory/line_reader.hpp"
#include "util/unique_fd.hpp"

namespace quellorn::memory {

using EventSink = std::function<void(std::string_view event, const json::Value& payload)>;

class StderrPump {
public:
    StderrPump(util::UniqueFd child_stderr, EventSink on_event, DiagnosticSink diagnostics);
    ~StderrPump();
    StderrPump(const StderrPump&) = delete;
    StderrPump& operator=(const StderrPump&) = delete;

    // Ends the reading; the thread finishes the line it is handling first.
    void stop();

private:
    std::shared_ptr<StopSignal> stop_;
    std::thread thread_;
};

}  // namespace quellorn::memory
