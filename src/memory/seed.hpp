// Lays out a hive's memory folder, ".quellorn/memories" inside the hive folder,
// with its two seed files. Nothing that exists is ever overwritten, so running it
// again on a seeded hive changes nothing.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace quellorn::memory {

// The memory folder inside the hive folder.
inline constexpr std::string_view kMemoryFolder = ".quellorn/memories";

// The memory index seed, 69 bytes.
inline constexpr std::string_view kMemoryIndexSeed =
    "# Memory index\n\nNew memories will be linked here as you create them.\n";

struct MemoryInitError {
    enum class Kind { HiveRootMissing, Io };
    Kind kind = Kind::Io;
    std::string text;

    // "hive root does not exist: <path as passed>" or "io error: <system text>".
    std::string display() const;
};

// {"hive_id": <id>, "schema_version": 1}, indented by two spaces, no final line feed.
std::string memory_config_text(std::string_view hive_id);

// Creates ".quellorn/memories" with its missing parents, then writes "MEMORY.md"
// and "config.json" there, each only when it does not exist yet. Below the hive
// folder no link is followed: a ".quellorn" or "memories" that is one fails
// with "io error: Too many levels of symbolic links", and a seed's name held by
// one counts as existing. A file is written whole under a temporary name and
// renamed into place, so a crash never leaves a half-written seed that later
// runs would keep. Nothing is rolled back.
[[nodiscard]]
std::expected<void, MemoryInitError> init_memory_folder(std::string_view hive_path, std::string_view hive_id);

}  // namespace quellorn::memory
