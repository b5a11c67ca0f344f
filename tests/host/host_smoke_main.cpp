// A small program that runs the real host with the real embedded page and a
// stand-in dispatcher, for checking the window, the bridge and events by hand or
// through WebDriver without the rest of the program:
//   ping            -> "pong"
//   echo {...}      -> the arguments object back
//   emit_later {event, payload} -> null, then the event sent from another thread
//   fail_object     -> rejects with {"kind":"db","message":"broken"}
//   bytes_length    -> the length of a raw byte body
//   drop            -> takes the call and never answers
//   present_later   -> null, then the window brought forward from another thread
// Every other name is no command.
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "config/app_context.hpp"
#include "host/host.hpp"
#include "json/writer.hpp"

using namespace quellorn;

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    host::HostOptions options;
    for (const auto& a : args) {
        if (a == "--automation") options.automation = true;
        else if (a.starts_with("quellorn://")) options.start_links.push_back(a);
    }
    const config::AppContext context = config::generate_context(config::embedded_ui_assets());

    const std::vector<std::string> start_links = options.start_links;
    runtime::AppHandlePtr handle;
    std::vector<std::thread> workers;
    host::HostHooks hooks;
    hooks.setup = [&](runtime::AppHandlePtr app) -> std::expected<void, std::string> {
        handle = app;
        if (std::getenv("QUELLORN_SMOKE_FAIL_SETUP") != nullptr) return std::unexpected(std::string("setup failed on purpose"));
        for (const auto& link : start_links)
            (void)app->emit("deep-link://new-url", "[" + json::to_string(json::Value(link)) + "]");
        return {};
    };
    hooks.invoke = [&](runtime::CommandCall call) -> bool {
        const json::Value* object = std::get_if<json::Value>(&call.arguments);
        if (call.name == "ping") {
            std::move(call.reply).succeed("\"pong\"");
        } else if (call.name == "echo" && object) {
            std::move(call.reply).succeed(json::to_string(*object));
        } else if (call.name == "emit_later" && object) {
            const json::Value* event = object->find("event");
            const json::Value* payload = object->find("payload");
            std::string name = event && event->is_string() ? event->as_string() : "";
            std::string text = payload ? json::to_string(*payload) : "null";
            std::move(call.reply).succeed("null");
            workers.emplace_back([app = call.app, name, text] { (void)app->emit(name, text); });
        } else if (call.name == "fail_object") {
            json::Value error = json::Object{};
            error.set("kind", "db");
            error.set("message", "broken");
            std::move(call.reply).fail(std::move(error));
        } else if (call.name == "bytes_length") {
            const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&call.arguments);
            std::move(call.reply).succeed(bytes ? std::to_string(bytes->size()) : "null");
        } else if (call.name == "present_later") {
            std::move(call.reply).succeed("null");
            workers.emplace_back([app = call.app] { app->present_main_window(); });
        } else if (call.name == "drop") {
            // Taken and released unanswered.
        } else {
            return false;
        }
        return true;
    };
    hooks.on_exit_requested = [] { std::fprintf(stderr, "smoke: exit requested\n"); };

    auto status = host::run_host(context, std::move(hooks), std::move(options));
    for (auto& w : workers) w.join();
    if (!status) {
        std::fprintf(stderr, "error while building Quellorn: %s\n", status.error().c_str());
        return 1;
    }
    return *status;
}
