// Copying and removing whole entries without following links, for moves that
// cross file systems.
#pragma once

#include <expected>

namespace quellorn::fs {

// Copies the entry `src_name` of the folder `src_dir` to the new name
// `dst_name` in `dst_dir`: a file with its bytes, mode and times, a folder with
// everything in it, a link as a link, a pipe as a pipe. Copies are flushed to
// the disk. The errno of the first failure otherwise; the partial copy is then
// removed.
[[nodiscard]] std::expected<void, int> copy_entry(int src_dir, const char* src_name, int dst_dir, const char* dst_name);

// Removes the entry `name` of the folder `dir` and, for a folder, everything in
// it; links are removed, never followed.
[[nodiscard]] std::expected<void, int> remove_entry(int dir, const char* name);

}  // namespace quellorn::fs
