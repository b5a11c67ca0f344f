// The watchers' sink in the running program: every change becomes one "fs:change"
// event to the page with {handle, path, kind}.
#pragma once

#include <memory>

#include "fs/fs_watchers.hpp"
#include "runtime/app_handle.hpp"

namespace quellorn::app {

class AppFsChangeSink final : public fs::FsEventSink {
public:
    explicit AppFsChangeSink(runtime::AppHandlePtr app) : app_(std::move(app)) {}

    // A delivery the event system refuses is dropped.
    void emit(const fs::FsChangeEvent& event) override;

private:
    runtime::AppHandlePtr app_;
};

// The managed state `watchers`, reporting to the page through `app`.
std::shared_ptr<fs::FsWatchers> make_fs_watchers(runtime::AppHandlePtr app);

}  // namespace quellorn::app
