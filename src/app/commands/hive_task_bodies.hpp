// Hive and task commands that reach beyond one store operation.
#pragma once

#include <expected>
#include <string>

#include "db/db.hpp"
#include "db/db_error.hpp"
#include "db/store/clock.hpp"
#include "memory/supervisor_registry.hpp"
#include "pty/pty_pool.hpp"
#include "runtime/app_handle.hpp"
#include "tasks/attachment_store.hpp"
#include "tasks/task_records.hpp"

namespace quellorn::app::commands {

// hive_archive: the hive's terminals and its memory server end first, even when
// the archive fails.
[[nodiscard]]
db::DbResult<void> archive_hive_ending_its_terminals(db::Db& db, pty::PtyPool& pool,
                                                     memory::SupervisorRegistry& supervisors, const std::string& id,
                                                     const store::Clock& now);

// task_attachments_upload: the file goes to the program's data folder.
[[nodiscard]]
db::DbResult<tasks::TaskAttachment> upload_task_attachment(db::Db& db, runtime::AppHandle& app,
                                                           const tasks::UploadTaskAttachmentInput& input,
                                                           const store::Clock& now);

// task_attachments_open: the stored copy, with the desktop's default program.
[[nodiscard]] std::expected<void, std::string> open_task_attachment(db::Db& db, const std::string& id);

}  // namespace quellorn::app::commands
