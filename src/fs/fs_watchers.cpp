#include "fs/fs_watchers.hpp"

#include "fs/diagnostics.hpp"

namespace quellorn::fs {

FsWatchers::FsWatchers(std::shared_ptr<FsEventSink> sink) : sink_(std::move(sink)) {}

FsWatchers::~FsWatchers() {
    std::unordered_map<std::string, std::unique_ptr<InotifyWatch>> stopping;
    {
        std::lock_guard lock(mutex_);
        stopping.swap(watches_);
    }
}

std::expected<void, FsError> FsWatchers::watch(const std::string& handle, const std::string& resolved_path) {
    {
        std::lock_guard lock(mutex_);
        if (watches_.contains(handle)) return std::unexpected(FsError::already_exists());
    }
    // Adding watches walks the tree; the map stays free meanwhile.
    auto started = InotifyWatch::start(resolved_path, handle, sink_);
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
    auto resolved = roots.resolve(path);
    if (!resolved) return std::unexpected(resolved.error());
    return watchers.watch(handle, *resolved);
}

}  // namespace quellorn::fs
