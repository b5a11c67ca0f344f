/*
 * Joins store operations to the parts of the program they need from outside. An archive first
 * stops the hive's memory server, then hands the store a callback that kills the terminals. The
 * attachment calls likewise hand over a folder lookup and a file opener, and the store's result
 * comes back unchanged.
 */
#include "app/commands/hive_task_bodies.hpp"

#include <filesystem>

#include "hives/hive_store.hpp"
#include "memory/memory_commands.hpp"
#include "platform/opener.hpp"

namespace quellorn::app::commands {

// The hive is read first because its path is the key to its memory server. When the read fails or
// the path is empty, that stop is skipped and the archive is still tried.
db::DbResult<void> archive_hive_ending_its_terminals(db::Db& db, pty::PtyPool& pool,
                                                     memory::SupervisorRegistry& supervisors, const std::string& id,
                                                     const store::Clock& now) {
    // The hive's memory server ends with it too (stopped and forgotten).
    if (auto hive = hives::hive_get(db, id); hive && !hive->path.empty()) memory::restart_memory_server(supervisors, hive->path);
    // The kill's result is dropped, so it cannot change what the archive returns.
    return hives::hive_archive(db, id, [&pool](std::string_view hive_id) { (void)pool.kill_hive(hive_id); }, now);
}

db::DbResult<tasks::TaskAttachment> upload_task_attachment(db::Db& db, runtime::AppHandle& app,
                                                           const tasks::UploadTaskAttachmentInput& input,
                                                           const store::Clock& now) {
    // An empty path becomes an error here, since a file name joined to it would land relative to
    // the current directory.
    auto data_dir = [&app]() -> std::expected<std::filesystem::path, std::string> {
        std::filesystem::path dir = app.local_data_dir();
        if (dir.empty()) return std::unexpected("the data folder is not known");
        return dir;
    };
    return tasks::task_attachments_upload(db, data_dir, input, now);
}

std::expected<void, std::string> open_task_attachment(db::Db& db, const std::string& id) {
    return tasks::task_attachments_open(db, id, platform::open_with_default_handler);
}

}  // namespace quellorn::app::commands
