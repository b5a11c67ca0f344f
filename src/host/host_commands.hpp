// The host commands the page may call ("plugin:window|minimize", "plugin:dialog|open",
// "plugin:event|listen", ...), carried out on the main thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/command_call.hpp"
#include "config/app_context.hpp"
#include "host/event_hub.hpp"
#include "host/host_routing.hpp"
#include "host/main_window.hpp"

namespace quellorn::host {

struct HostCommandTarget {
    const config::AppContext& context;
    MainWindow& window;
    EventHub& events;
    const std::vector<std::string>& start_links;  // "quellorn://" arguments of this start
    std::string os_version;
    // "plugin:window|close": asks the page before the program ends.
    std::function<void()> request_close;
};

// Runs `command` (called as `name`) with its arguments object and answers `reply`,
// now or, for the folder picker, once the user has chosen.
void run_host_command(HostCommandTarget& target, HostCommand command, std::string_view name,
                      const json::Value& arguments, runtime::ReplyChannel reply);

}  // namespace quellorn::host
