#include "host/host_app_handle.hpp"

#include <utility>

namespace quellorn::host {

HostAppHandle::HostAppHandle(std::shared_ptr<MainLoopQueue> queue, EventHub* hub, MainWindow* window,
                             std::filesystem::path data_dir, std::filesystem::path config_dir)
    : queue_(std::move(queue)),
      hub_(hub),
      window_(window),
      data_dir_(std::move(data_dir)),
      config_dir_(std::move(config_dir)) {}

std::expected<void, std::string> HostAppHandle::emit(std::string_view event, std::string payload_json) {
    return emit_tracked(event, std::move(payload_json), util::OnceCallback());
}

std::expected<void, std::string> HostAppHandle::emit_tracked(std::string_view event, std::string payload_json,
                                                             util::OnceCallback taken_in) {
    // Every other name goes out as it is: ".", "/" and ":" are all in use
    // ("memory.subprocess.failed", "deep-link://new-url", "pty:data:<id>").
    if (event.empty()) return std::unexpected(std::string("event name must not be empty"));
    // A task the closed queue drops settles its receipt as it goes.
    const bool posted = queue_->post(
        [hub = hub_, event = std::string(event), payload = std::move(payload_json), taken_in]() mutable {
            hub->emit(event, std::move(payload), EventTarget{}, std::move(taken_in));
        });
    if (!posted) return std::unexpected(std::string("the window has closed"));
    return {};
}

void HostAppHandle::present_main_window() {
    queue_->post([window = window_] { window->present(); });
}

}  // namespace quellorn::host
