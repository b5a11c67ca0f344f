// The bodies of the memory commands: start, stop and forget a hive's memory
// server, and send it tool requests. Blocking: they run on the blocking pool.
//
// A start runs only the program's own memory server, with the node found on PATH:
// the page can name neither the program (nodePath is refused) nor a script outside
// the program's resources, and the hive root must be one the page registered.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "json/describe.hpp"
#include "json/value.hpp"
#include "memory/memory_events.hpp"
#include "memory/supervisor.hpp"
#include "memory/supervisor_registry.hpp"

namespace quellorn::memory {

struct StartArgs {
    std::string hiveRoot;
    std::optional<std::string> nodePath;
    std::optional<std::string> scriptPath;
    std::optional<std::string> openaiApiKey;
    std::optional<std::string> jinaApiKey;
};
inline auto json_record(json::Tag<StartArgs>) {
    using T = StartArgs;
    return json::record("StartArgs", json::required("hiveRoot", &T::hiveRoot),
                        json::optional_defaulted("nodePath", &T::nodePath),
                        json::optional_defaulted("scriptPath", &T::scriptPath),
                        json::optional_defaulted("openaiApiKey", &T::openaiApiKey),
                        json::optional_defaulted("jinaApiKey", &T::jinaApiKey));
}

// The answer of a tool request: {"ok", "data", "error"}, all three always present.
struct McpCallResult {
    bool ok = false;
    json::Value data;
    std::optional<std::string> error;
};
void write_json(std::string& out, const McpCallResult& result);

// What a start needs from the program around it.
struct StartEnvironment {
    // The registered hive root that `root` names (canonical), or why it names none.
    std::function<std::expected<std::string, std::string>(std::string_view root)> registered_root;
    // The node executable found on PATH, or nothing.
    std::function<std::optional<std::string>()> find_node;
    // The program's resource folder: scripts are accepted only from inside it.
    std::filesystem::path resources_dir;
    // The memory server that runs when the page names no script.
    std::filesystem::path default_script;
    PageEmitter emit;
    SupervisorOptions options;
};

inline constexpr std::string_view kNodeNotFound = "node executable not found on PATH";
inline constexpr std::string_view kNodePathRefused =
    "nodePath is not accepted: the memory server runs with the node executable found on PATH";

[[nodiscard]] std::expected<void, std::string> start_memory_server(SupervisorRegistry& registry, const StartArgs& args,
                                                                   const StartEnvironment& environment);
// Stops the root's server; the entry stays, so a later start does nothing until a restart.
void stop_memory_server(SupervisorRegistry& registry, std::string_view root);
// Stops the root's server and forgets it; the next start starts a new one.
void restart_memory_server(SupervisorRegistry& registry, std::string_view root);

// "tools/list" and "tools/call" {"name", "arguments"}: the server's answer or its
// failure as a result; a command failure only when no server is registered.
[[nodiscard]] std::expected<McpCallResult, std::string> list_memory_tools(SupervisorRegistry& registry,
                                                                          std::string_view root);
[[nodiscard]] std::expected<McpCallResult, std::string> call_memory_tool(SupervisorRegistry& registry,
                                                                         std::string_view root, std::string tool,
                                                                         json::Value input);

}  // namespace quellorn::memory
