// The two scripts WebKit runs at the start of every document in the top frame.
//
// The message handler lives in a script world of its own, so page scripts and
// frames never see it: only our bridge script, which WebKit injects into the top
// frame alone, can post to the host. It hands the page a MessagePort, and the
// page's `window.__QUELLORN__` talks to the host through that port.
#pragma once

#include <string>
#include <string_view>

namespace quellorn::host {

inline constexpr const char* kBridgeWorld = "quellorn-bridge";
inline constexpr const char* kMessageHandlerName = "quellorn";

// Defines `window.__QUELLORN__` in the page's own world: invoke, listen, os and
// metadata. `os_version` and `window_label` are written into it as text.
std::string page_api_script(std::string_view os_version, std::string_view window_label);

// Runs in kBridgeWorld: posts the page's calls to the message handler and hands
// the answers back over the port.
std::string bridge_world_script();

}  // namespace quellorn::host
