// The webview application host: one GTK window "main" showing the embedded page,
// the command bridge between the page and the dispatcher, events to the page, and
// the host's own commands ("plugin:..."), on the GLib main loop.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "runtime/app_handle.hpp"
#include "runtime/command_call.hpp"
#include "config/app_context.hpp"

namespace quellorn::host {

struct HostHooks {
    // Called once on the main thread when the loop is ready and the window "main"
    // exists. A failure ends the program (exit status 1, message on stderr).
    std::function<std::expected<void, std::string>(runtime::AppHandlePtr)> setup;
    // The program's own commands (names not starting with "plugin:"). Returns false
    // when the name is no command; the host then rejects the call with
    // "Command <name> not found". Called on the main thread after setup returned.
    std::function<bool(runtime::CommandCall)> invoke;
    // Each exit request (window closed, plugin:window|close, SIGTERM/SIGINT/SIGHUP),
    // on the main thread, before the loop ends. Never prevents the exit.
    std::function<void()> on_exit_requested;
};

struct HostOptions {
    bool automation = false;                 // --automation: WebDriver may drive the window
    std::vector<std::string> start_links;    // "quellorn://" arguments of this start (deep-link get_current)
};

// Builds the window and runs the main loop until the program exits. Returns the
// process exit status, or the host's error text when the window runtime cannot be
// created.
[[nodiscard]]
std::expected<int, std::string> run_host(const config::AppContext& context, HostHooks hooks, HostOptions options);

}  // namespace quellorn::host
