// The application handle the host gives the program: events to the page and the
// main window brought forward, from any thread, and the program's folders.
#pragma once

#include <filesystem>
#include <memory>

#include "runtime/app_handle.hpp"
#include "host/event_hub.hpp"
#include "host/main_loop_queue.hpp"
#include "host/main_window.hpp"

namespace quellorn::host {

class HostAppHandle final : public runtime::AppHandle {
public:
    // `hub` and `window` are used only on the main thread, by tasks of `queue`,
    // which is closed before either goes away; after that the handle refuses work.
    HostAppHandle(std::shared_ptr<MainLoopQueue> queue, EventHub* hub, MainWindow* window,
                  std::filesystem::path data_dir, std::filesystem::path config_dir);

    [[nodiscard]] std::expected<void, std::string> emit(std::string_view event, std::string payload_json) override;
    [[nodiscard]]
    std::expected<void, std::string> emit_tracked(std::string_view event, std::string payload_json,
                                                  util::OnceCallback taken_in) override;
    void present_main_window() override;
    std::filesystem::path local_data_dir() const override { return data_dir_; }
    std::filesystem::path config_dir() const override { return config_dir_; }

private:
    std::shared_ptr<MainLoopQueue> queue_;
    EventHub* hub_;
    MainWindow* window_;
    std::filesystem::path data_dir_;
    std::filesystem::path config_dir_;
};

}  // namespace quellorn::host
