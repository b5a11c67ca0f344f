/*
 * Prepares and performs the start of a hive's memory server. Setup makes one shared settings
 * object with the event emitter, the script and its folder. Each start then copies these into a
 * fresh environment, adds lookups for the hive root and for node, and passes it on.
 */
#include "app/commands/memory_bodies.hpp"

#include <system_error>

#include "platform/resources.hpp"
#include "pty/executable_lookup.hpp"

namespace quellorn::app::commands {

namespace {

// Relative to the resources folder. Its depth matters: the server folder is found by going up two
// levels from the script.
constexpr std::string_view kServerScript = "memory-server/src/main.js";

// The registered hive root that `root` names (in its canonical form).
std::expected<std::string, std::string> registered_root(const fs::HiveRoots& roots, std::string_view root) {
    auto resolved = roots.resolve(root);
    // A folder inside a hive can resolve without being a root itself, so holds_root is asked as
    // well. The error quotes the root as it was given, since there may be no resolved form.
    if (!resolved || !roots.holds_root(*resolved)) return std::unexpected("hive root is not registered: " + std::string(root));
    return *resolved;
}

}  // namespace

std::shared_ptr<MemoryStartSettings> make_memory_start_settings(runtime::AppHandlePtr app) {
    auto settings = std::make_shared<MemoryStartSettings>();
    // The closure holds the handle pointer itself, so the emitter does not depend on the caller's
    // copy.
    settings->emit = [app = std::move(app)](std::string_view event, std::string payload) {
        (void)app->emit(event, std::move(payload));  // a page that cannot be told loses nothing else
    };
    if (auto script = platform::find_resource(kServerScript)) {
        settings->default_script = *script;
        // For example, /opt/app/memory-server/src/main.js gives /opt/app/memory-server.
        settings->server_folder = script->parent_path().parent_path();
    } else {
        // Named in the start's error, so that a broken installation says what is missing.
        std::error_code ec;
        // With the error code, a failed read of the link gives an empty path instead of throwing.
        // A program at /opt/app/bin/run gives /opt/app/bin/resources/memory-server/src/main.js.
        // The server folder stays empty in this branch.
        settings->default_script = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "resources" / kServerScript;
    }
    return settings;
}

std::expected<void, std::string> start_hive_memory(memory::SupervisorRegistry& supervisors, fs::HiveRoots& roots,
                                                   MemoryStartSettings& settings, memory::StartArgs args) {
    memory::StartEnvironment environment;
    environment.registered_root = [&roots](std::string_view root) { return registered_root(roots, root); };
    // Node is looked up when the start asks for it, not once at setup.
    environment.find_node = [] { return pty::find_executable_on_path("node"); };
    environment.resources_dir = settings.server_folder;
    environment.default_script = settings.default_script;
    environment.emit = settings.emit;
    return memory::start_memory_server(supervisors, args, environment);
}

}  // namespace quellorn::app::commands
