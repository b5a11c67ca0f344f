// The running directory watches, by the handle their caller chose.
#pragma once

#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "fs/hive_roots.hpp"
#include "fs/inotify_watch.hpp"

namespace quellorn::fs {

class FsWatchers {
public:
    // Starts no thread and never fails; every watch reports through `sink`.
    explicit FsWatchers(std::shared_ptr<FsEventSink> sink);
    ~FsWatchers();
    FsWatchers(const FsWatchers&) = delete;
    FsWatchers& operator=(const FsWatchers&) = delete;

    // Starts a recursive watch of `place` under `handle`: already_exists when
    // the handle is taken (the running watch goes on), watcher with the
    // system's text when the watch cannot start.
    [[nodiscard]] std::expected<void, FsError> watch(const std::string& handle, const Place& place);

    // Stops the handle's watch; false when there was none. No change of that
    // watch is reported once this returns.
    bool unwatch(const std::string& handle);

private:
    std::shared_ptr<FsEventSink> sink_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::unique_ptr<InotifyWatch>> watches_;
};

// The command body of fs_watch: resolves `path`, then starts the watch.
[[nodiscard]]
std::expected<void, FsError> start_watch(const std::string& handle, std::string_view path, const HiveRoots& roots,
                                         FsWatchers& watchers);

}  // namespace quellorn::fs
