#include "fs/fs_watchers.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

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

namespace {

// The place to watch, reached without following a link. A link on the way
// was swapped in since the path was resolved: the sandbox refuses it. A link
// at the end led nowhere when the path was resolved (one that leads somewhere
// resolves to where it leads): there is nothing to watch.
std::expected<util::UniqueFd, FsError> open_watched(const Place& place) {
    auto folder = place.open_folder(O_PATH | O_DIRECTORY);
    if (!folder) {
        if (met_link(folder.error())) return std::unexpected(FsError::path_escape());
        return std::unexpected(FsError::watcher(os_error_text(folder.error())));
    }
    util::UniqueFd target(::openat(folder->get(), place.name().c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!target) return std::unexpected(FsError::watcher(os_error_text(errno)));
    struct stat st {};
    if (::fstat(target.get(), &st) != 0) return std::unexpected(FsError::watcher(os_error_text(errno)));
    if (S_ISLNK(st.st_mode)) return std::unexpected(FsError::watcher(os_error_text(ENOENT)));
    return target;
}

}  // namespace

std::expected<void, FsError> FsWatchers::watch(const std::string& handle, const Place& place) {
    {
        std::lock_guard lock(mutex_);
        if (watches_.contains(handle)) return std::unexpected(FsError::already_exists());
    }
    const std::string& resolved_path = place.path();
    auto target = open_watched(place);
    if (!target) return std::unexpected(target.error());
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
