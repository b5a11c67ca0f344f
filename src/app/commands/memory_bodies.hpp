// The memory commands as the table binds them. A start learns from the program
// which hive roots are registered, where node is and where the program's own
// memory server lies; the servers' events reach the page through the handle that
// setup gave the start environment, which lives as long as the supervisors.
#pragma once

#include <expected>
#include <string>

#include "fs/hive_roots.hpp"
#include "memory/memory_commands.hpp"
#include "runtime/app_handle.hpp"

namespace quellorn::app::commands {

// What every start of a memory server shares, made once at setup.
struct MemoryStartSettings {
    memory::PageEmitter emit;
    std::filesystem::path server_folder;  // the program's memory server; scripts only from here
    std::filesystem::path default_script;
};
std::shared_ptr<MemoryStartSettings> make_memory_start_settings(runtime::AppHandlePtr app);

[[nodiscard]]
std::expected<void, std::string> start_hive_memory(memory::SupervisorRegistry& supervisors, fs::HiveRoots& roots,
                                                   MemoryStartSettings& settings, memory::StartArgs args);

}  // namespace quellorn::app::commands
