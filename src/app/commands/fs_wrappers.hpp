// Wrappers of the file-system commands, and the sink that carries watch changes
// to the page as "fs:change" events.
#pragma once

#include <memory>
#include <span>

#include "app/app_handle.hpp"
#include "app/dispatcher.hpp"
#include "fs/fs_watchers.hpp"
#include "fs/hive_roots.hpp"

namespace quellorn::app::commands {

// Sends every change as "fs:change" with {handle, path, kind}; a delivery the
// event system refuses is dropped.
class AppFsChangeSink : public fs::FsEventSink {
public:
    explicit AppFsChangeSink(AppHandlePtr app) : app_(std::move(app)) {}
    void emit(const fs::FsChangeEvent& event) override;

private:
    AppHandlePtr app_;
};

// The managed state `watchers`, reporting to the page through `app`.
std::shared_ptr<fs::FsWatchers> make_fs_watchers(AppHandlePtr app);

void invoke_fs_register_hive_root(CommandCall call, const CommandEnv& env);
void invoke_fs_unregister_hive_root(CommandCall call, const CommandEnv& env);
void invoke_fs_read_file(CommandCall call, const CommandEnv& env);
void invoke_fs_read_dir(CommandCall call, const CommandEnv& env);
void invoke_fs_read_dir_recursive(CommandCall call, const CommandEnv& env);
void invoke_fs_write_file(CommandCall call, const CommandEnv& env);
void invoke_fs_create_file(CommandCall call, const CommandEnv& env);
void invoke_fs_create_dir(CommandCall call, const CommandEnv& env);
void invoke_fs_rename(CommandCall call, const CommandEnv& env);
void invoke_fs_delete(CommandCall call, const CommandEnv& env);
void invoke_fs_watch(CommandCall call, const CommandEnv& env);
void invoke_fs_unwatch(CommandCall call, const CommandEnv& env);
void invoke_fs_snapshot_dir(CommandCall call, const CommandEnv& env);
void invoke_folder_validate(CommandCall call, const CommandEnv& env);

}  // namespace quellorn::app::commands
