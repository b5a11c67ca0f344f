// A hive's source tree in one answer: the text of every small text file and the
// size of every file, for before/after comparisons of an agent's work.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "fs/hive_roots.hpp"
#include "fs/records.hpp"

namespace quellorn::fs {

inline constexpr std::uint64_t kSnapshotFileLimit = 262'144;    // content taken up to this size, inclusive
inline constexpr std::uint64_t kSnapshotTotalLimit = 8'388'607;  // no content read once the total is above

// True for the build output, dependency and tool folders a snapshot never enters.
bool skipped_by_snapshot(std::string_view folder_name);

// The snapshot of the open folder `folder_fd`: files only, links and skipped
// folders left out, pipes and devices left out, sorted by path bytes. Every
// folder is opened from its parent without following links, so the walk never
// leaves the folder it started in.
DirectorySnapshot snapshot_tree(int folder_fd);

// The command body: resolves `root`, which must be a folder.
[[nodiscard]] std::expected<DirectorySnapshot, FsError> snapshot_dir(const HiveRoots& roots, std::string_view root);

}  // namespace quellorn::fs
