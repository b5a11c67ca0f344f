/*
 * Adapts what the page sends to what the terminal pool takes: a working folder is resolved against
 * the hive roots before a spawn, and a list of numbers is viewed as text bytes before a write.
 */
#include "app/commands/pty_bodies.hpp"

#include <filesystem>
#include <optional>
#include <string_view>

namespace quellorn::app::commands {

std::expected<std::string, errors::PtyError> spawn_session_in_hive(pty::PtyPool& pool, const fs::HiveRoots& roots,
                                                                   pty::SpawnOpts opts) {
    // Every refusal of the sandbox, whatever its reason, is cwd_outside_hive_root.
    const pty::HiveRootResolver resolve = [&roots](std::string_view cwd) -> std::optional<std::filesystem::path> {
        // The reason for a refusal is dropped here, as the resolver can only say yes with a folder
        // or no with nullopt.
        auto folder = roots.resolve(cwd);
        if (!folder) return std::nullopt;
        return std::filesystem::path(*folder);
    };
    return pty::spawn_pty_in_hive_root(pool, resolve, std::move(opts));
}

std::vector<pty::DetectedShell> installed_shells() { return pty::find_installed_shells(); }

std::expected<void, errors::PtyError> write_to_session(pty::PtyPool& pool, const std::string& id,
                                                       const std::vector<std::uint8_t>& data) {
    // The view copies nothing and is valid only while `data` lives. Its length is explicit, so
    // zero bytes inside the input are kept.
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    return pool.write(id, bytes);
}

}  // namespace quellorn::app::commands
