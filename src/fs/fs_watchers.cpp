#include "fs/fs_watchers.hpp"

#include <fcntl.h>

#include "fs/diagnostics.hpp"
#include "fs/io_error.hpp"

namespace quellorn::fs {

FsWatchers::FsWatchers(std::shared_ptr<FsEventSink> sink) : sink_(std::move(sink)) {}

FsWatchers::~FsWatchers() {
    std::unordered_map<std::string, std::unique_ptr<InotifyWatch>> stopping;
    {
        std::lock_guard lock(mutex_);
        stopping.swap(watches_);
    }
}

std::expected<void, FsError> FsWatchers::watch(const std::string& handle, const Place& place) {
    {
        std::lock_guard lock(mutex_);
        if (watches_.contains(handle)) return std::unexpected(FsError::already_exists());
    }
    const std::string& resolved_path = place.path();
    auto target = place.open(O_PATH);
    if (!target) return std::unexpected(FsError::watcher(os_error_text(target.error())));
    // Adding watches walks the tree; the map stays free meanwhile.
    auto started = InotifyWatch::start(std::move(*target), resolved_path, handle, sink_);
    if (!started) return std::unexpected(FsError::watcher(started.error()));
    std::unique_ptr<InotifyWatch> replaced;
    {
        std::lock_guard lock(mutex_);
        auto& slot = watches_[handle];
        replaced = std::move(slot);
        slot = std::move(*started);
    }
    diag::emit(diag::Level::Debug, "fs_watch started", {{"handle", handle}, {"path", resolved_path}});
    return {};
}

bool FsWatchers::unwatch(const std::string& handle) {
    std::unique_ptr<InotifyWatch> stopped;
    {
        std::lock_guard lock(mutex_);
        auto it = watches_.find(handle);
        if (it == watches_.end()) return false;
        stopped = std::move(it->second);
        watches_.erase(it);
    }
    // Joined outside the lock: the watch's thread may be reporting right now.
    stopped.reset();
    diag::emit(diag::Level::Debug, "fs_unwatch", {{"handle", handle}});
    return true;
}

std::expected<void, FsError> start_watch(const std::string& handle, std::string_view path, const HiveRoots& roots,
                                         FsWatchers& watchers) {
    auto place = roots.locate(path);
    if (!place) return std::unexpected(place.error());
    return watchers.watch(handle, *place);
}

}  // namespace quellorn::fs
