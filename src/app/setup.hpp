// Start-up's setup step, the hand-over from a second start, and the exit hook.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "app/managed_state.hpp"
#include "runtime/app_handle.hpp"

namespace quellorn::app {

// Registers the "quellorn" URL scheme, then creates the managed objects in their
// fixed order. A failure ends the program.
[[nodiscard]] std::expected<void, std::string> setup_app(StateRegistry& states, const runtime::AppHandlePtr& app);

// A second start handed its command line over: bring the window forward and pass
// its "quellorn://" arguments to the page in one "deep-link://new-url" event.
void forward_second_instance(runtime::AppHandle& app, std::vector<std::string> args, std::string_view working_dir);

// Sends the given links to the page as "deep-link://new-url"; nothing when empty.
void emit_deep_links(runtime::AppHandle& app, const std::vector<std::string>& links);

// Runs on every exit request, before the loop ends: checkpoints the database,
// ends every terminal session and stops the memory servers. Never prevents the
// exit.
void on_exit_requested(const StateRegistry& states);

}  // namespace quellorn::app
