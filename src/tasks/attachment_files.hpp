// The attachment files on disk: "attachments/<task id>/<attachment id>-<name>"
// under the program's data folder. Folders are private to the user (0700) and
// files are written without any execute bit (0600): they come from elsewhere and
// are only ever opened through the desktop's default handler.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "db/db_error.hpp"

namespace quellorn::tasks {

// Creates "<data_dir>/attachments/<task_id>" with its missing parents and checks,
// on the canonical forms, that the task folder lies inside the attachments root.
// Answers the task folder as built (not canonical). The task id must already be
// a valid folder name.
[[nodiscard]]
db::DbResult<std::filesystem::path> prepare_task_folder(const std::filesystem::path& data_dir,
                                                        std::string_view task_id);

// Writes `bytes` to `path` (replacing a file of that name, never following a
// link there) with mode 0600. A failed write removes what it left. Io with the
// system's text on failure.
[[nodiscard]] db::DbResult<void> write_attachment_file(const std::filesystem::path& path, std::string_view bytes);

// Removes each file, ignoring failures, then the task's folder when that left it
// empty. Only a folder named exactly after the task is removed.
void remove_task_attachment_files(std::string_view task_id, const std::vector<std::string>& paths);

}  // namespace quellorn::tasks
