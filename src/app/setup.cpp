#include "app/setup.hpp"

#include "json/writer.hpp"
#include "platform/instance/deep_links.hpp"
#include "platform/instance/url_scheme.hpp"

namespace quellorn::app {

std::expected<void, std::string> setup_app(StateRegistry& states, const AppHandlePtr& app) {
    // A registration that fails leaves links unclaimed but must not stop the program.
    if (auto exe = platform::running_executable_path()) (void)platform::register_url_scheme(*exe);
    return {};
}

void emit_deep_links(AppHandle& app, const std::vector<std::string>& links) {
    if (links.empty()) return;
    std::string payload = "[";
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (i > 0) payload += ',';
        json::escape_text(payload, links[i]);
    }
    payload += ']';
    (void)app.emit("deep-link://new-url", std::move(payload));
}

void forward_second_instance(AppHandle& app, std::vector<std::string> args, std::string_view working_dir) {
    app.present_main_window();
    emit_deep_links(app, platform::filter_deep_link_urls(std::move(args)));
}

void on_exit_requested(const StateRegistry& states) {
    // The database joins here with its exit checkpoint once the store exists.
}

}  // namespace quellorn::app
