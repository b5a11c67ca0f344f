// Files attached to tasks: listed, uploaded as Base64, opened with the
// desktop's default handler, deleted. Rows live in `task_attachments`, files
// under the data folder (attachment_files.hpp).
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/db.hpp"
#include "db/store/clock.hpp"
#include "tasks/task_records.hpp"

namespace quellorn::tasks {

inline constexpr std::size_t kAttachmentMaxBytes = 26'214'400;  // 25 MiB

// Oldest first; Invalid "invalid task_id" for an id that is no safe folder name.
// The task itself is not looked up.
[[nodiscard]] db::DbResult<std::vector<TaskAttachment>> task_attachments_list(db::Db& db, std::string_view task_id);

// Where the data folder is, or why it cannot be told.
using DataDirResolver = std::function<std::expected<std::filesystem::path, std::string>()>;

// Checks the task id, cleans the name, decodes strictly, holds the size to 25 MiB,
// writes the file, then inserts the row. When the insert fails (an unknown task,
// say) the file just written is removed again, so no file is left without a row.
[[nodiscard]]
db::DbResult<TaskAttachment> task_attachments_upload(db::Db& db, const DataDirResolver& data_dir,
                                                     const UploadTaskAttachmentInput& input,
                                                     const store::Clock& now = store::system_clock());

// Hands a path to the desktop's default handler; answers the handler's failure text.
using PathOpener = std::function<std::expected<void, std::string>(std::string_view path)>;

// Opens the stored file. Failures are plain texts: "not found: task_attachment
// <id>", "attachment <id> has no local copy", "sqlite error: ...", or the opener's.
[[nodiscard]]
std::expected<void, std::string> task_attachments_open(db::Db& db, std::string_view id, const PathOpener& open);

// Deletes the row, then (after the lock) its file, ignoring a file already gone.
// NotFound "task_attachment <id>" for an unknown id.
[[nodiscard]] db::DbResult<void> task_attachments_delete(db::Db& db, std::string_view id);

}  // namespace quellorn::tasks
