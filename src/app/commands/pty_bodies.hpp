// Terminal commands that adapt the pool's operations.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "errors/pty_error.hpp"
#include "fs/hive_roots.hpp"
#include "pty/pty_pool.hpp"
#include "pty/shells.hpp"
#include "pty/spawn_opts.hpp"

namespace quellorn::app::commands {

// pty_spawn: the working folder must lie inside a registered hive root.
[[nodiscard]] std::expected<std::string, errors::PtyError> spawn_session_in_hive(
    pty::PtyPool& pool, const fs::HiveRoots& roots, pty::SpawnOpts opts);

// detect_shells: the shells installed on this machine.
std::vector<pty::DetectedShell> installed_shells();

// pty_write: the page sends the bytes as a list of numbers.
[[nodiscard]] std::expected<void, errors::PtyError> write_to_session(
    pty::PtyPool& pool, const std::string& id, const std::vector<std::uint8_t>& data);

}  // namespace quellorn::app::commands
