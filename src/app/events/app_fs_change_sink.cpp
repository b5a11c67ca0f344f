/*
 * Turns each watcher change into JSON and hands it to the application's event system, or drops it
 * when there is no application handle.
 */
#include "app/events/app_fs_change_sink.hpp"

#include <string>

namespace quellorn::app {

void AppFsChangeSink::emit(const fs::FsChangeEvent& event) {
    if (!app_) return;
    std::string payload;
    write_json(payload, event);
    (void)app_->emit("fs:change", std::move(payload));
}

std::shared_ptr<fs::FsWatchers> make_fs_watchers(runtime::AppHandlePtr app) {
    return std::make_shared<fs::FsWatchers>(std::make_shared<AppFsChangeSink>(std::move(app)));
}

}  // namespace quellorn::app
