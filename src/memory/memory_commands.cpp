/*
 * Carries out the memory commands on supervisors that a registry keeps by hive root. A start
 * checks the request, settles node and script, spawns the child and registers the supervisor only
 * once that has worked; tool requests then look it up and go through its client. Stop leaves the
 * entry in place, while restart removes it so that a new start can follow. Start and restart both
 * hold the root's start guard while they work.
 */
#include "memory/memory_commands.hpp"

#include <algorithm>
#include <system_error>

#include "json/writer.hpp"

namespace quellorn::memory {

namespace {

namespace fs = std::filesystem;

// `script` when it names a file inside `resources` (after links are followed).
std::expected<std::string, std::string> resource_script(const std::string& script, const fs::path& resources) {
    std::error_code ec;
    const fs::path canonical = fs::canonical(script, ec);
    std::error_code folder_ec;
    const fs::path folder = fs::canonical(resources, folder_ec);
    const std::string refusal = "script_path must name the memory server in the program's resources (" +
                                resources.string() + "): " + script;
    if (canonical.empty() || folder.empty() || !fs::is_regular_file(canonical)) return std::unexpected(refusal);
    // Compares whole path components, not characters: with the folder /a/res, /a/res/x.js matches
    // to the folder's end, while /a/resources/x.js already differs at "res" and is refused.
    auto [end, _] = std::mismatch(folder.begin(), folder.end(), canonical.begin(), canonical.end());
    if (end != folder.end()) return std::unexpected(refusal);
    return canonical.string();
}

// Puts one request to the root's server. Only an unregistered root is a command failure; a
// supervisor without a client, or a request that fails, comes back as a result with ok false and
// the error text.
std::expected<McpCallResult, std::string> send(SupervisorRegistry& registry, std::string_view root,
                                               std::string_view method, json::Value params) {
    auto supervisor = registry.get(root);
    if (!supervisor) return std::unexpected(McpError::not_running().display());
    auto client = supervisor->client();
    // Gives up this reference before the blocking request, so that a slow answer does not keep the
    // supervisor alive; the client held here is enough.
    supervisor.reset();
    if (!client) return McpCallResult{false, {}, McpError::not_running().display()};
    auto answer = client->request(method, params);
    if (!answer) return McpCallResult{false, {}, answer.error().display()};
    return McpCallResult{true, std::move(*answer), std::nullopt};
}

}  // namespace

void write_json(std::string& out, const McpCallResult& result) {
    out += R"({"ok":)";
    out += result.ok ? "true" : "false";
    out += R"(,"data":)";
    json::write_value(out, result.data);
    out += R"(,"error":)";
    if (result.error) json::escape_text(out, *result.error);
    else out += "null";
    out += '}';
}

std::expected<void, std::string> start_memory_server(SupervisorRegistry& registry, const StartArgs& args,
                                                     const StartEnvironment& environment) {
    // Refused before anything else: the page never chooses what runs.
    if (args.nodePath) return std::unexpected(std::string(kNodePathRefused));
    auto root = environment.registered_root(args.hiveRoot);
    if (!root) return std::unexpected(root.error());

    // Taken before the lookup and kept until return, so it covers the check, the spawn and the
    // insert together.
    auto guard = registry.start_guard(*root);
    if (registry.get(*root)) return {};

    auto node = environment.find_node();
    if (!node) return std::unexpected(std::string(kNodeNotFound));
    std::string script;
    if (args.scriptPath) {
        auto checked = resource_script(*args.scriptPath, environment.resources_dir);
        if (!checked) return std::unexpected(checked.error());
        script = std::move(*checked);
    } else {
        std::error_code ec;
        // With the error code argument, a failed lookup counts as a missing file instead of
        // throwing.
        if (!fs::is_regular_file(environment.default_script, ec)) {
            return std::unexpected("the memory server is missing from the program's resources: " +
                                   environment.default_script.string());
        }
        script = environment.default_script.string();
    }

    SupervisorConfig config{*node, script, *root, {}};
    // Keys reach the child through its environment settings; an absent key adds no entry.
    if (args.openaiApiKey) config.env.emplace_back("OPENAI_API_KEY", *args.openaiApiKey);
    if (args.jinaApiKey) config.env.emplace_back("JINA_API_KEY", *args.jinaApiKey);
    config.env.emplace_back("QUELLORN_MEMORY_EMIT_EVENTS", "1");

    auto supervisor = std::make_shared<MemorySupervisor>(
        std::move(config), emit_subprocess_failed(environment.emit),
        emit_memory_event(environment.emit, environment.options.diagnostics), environment.options);
    // Spawning comes before supervision and registration: if it fails, the supervisor is dropped
    // here and the registry stays unchanged, so a later start can try again.
    if (auto spawned = supervisor->spawn_child(); !spawned) return std::unexpected(spawned.error().display());
    MemorySupervisor::start_supervision(supervisor);
    registry.insert(*root, std::move(supervisor));
    return {};
}

void stop_memory_server(SupervisorRegistry& registry, std::string_view root) {
    if (auto supervisor = registry.get(root)) supervisor->stop();
}

void restart_memory_server(SupervisorRegistry& registry, std::string_view root) {
    auto guard = registry.start_guard(root);
    // Stopped before removal, since the registry cannot find it afterwards; without an entry the
    // stop is skipped.
    if (auto supervisor = registry.get(root)) supervisor->stop();
    registry.remove(root);
}

std::expected<McpCallResult, std::string> list_memory_tools(SupervisorRegistry& registry, std::string_view root) {
    return send(registry, root, "tools/list", json::Object{});
}

std::expected<McpCallResult, std::string> call_memory_tool(SupervisorRegistry& registry, std::string_view root,
                                                           std::string tool, json::Value input) {
    json::Value params = json::Object{};
    params.set("name", std::move(tool));
    params.set("arguments", std::move(input));
    return send(registry, root, "tools/call", std::move(params));
}

}  // namespace quellorn::memory
