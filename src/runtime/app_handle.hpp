// What command bodies and event sinks may ask of the running application:
// send an event to the page, and find the program's folders. The webview host
// implements it; tests use a recording fake.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "util/once_callback.hpp"

namespace quellorn::runtime {

class AppHandle {
public:
    virtual ~AppHandle() = default;

    // Sends `event` to every listener of the page with `payload_json` (compact JSON
    // text) as the event's payload. Callable from any thread; delivery happens on the
    // main loop. Fails only when the event system refuses (the text says why).
    [[nodiscard]] virtual std::expected<void, std::string> emit(std::string_view event, std::string payload_json) = 0;

    // As emit; `taken_in` runs once the page has run the event's listeners, or
    // once it is clear that it never will (nobody listens, the page was replaced,
    // the window closed). Lets a sender bound what it has on the way. A handle
    // that cannot tell runs it at once.
    [[nodiscard]]
    virtual std::expected<void, std::string> emit_tracked(std::string_view event, std::string payload_json,
                                                          util::OnceCallback taken_in) {
        auto sent = emit(event, std::move(payload_json));
        taken_in.run();
        return sent;
    }

    // Un-minimises, shows and focuses the window "main", in this order; each step
    // runs whatever the previous one did. Callable from any thread.
    virtual void present_main_window() = 0;

    // Per-user folders named after the application identifier.
    virtual std::filesystem::path local_data_dir() const = 0;  // database, attachments
    virtual std::filesystem::path config_dir() const = 0;      // key bindings, window state
};

using AppHandlePtr = std::shared_ptr<AppHandle>;

}  // namespace quellorn::runtime
