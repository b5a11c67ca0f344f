// One recursive, debounced watch of a folder (or a file) on inotify, with a
// thread of its own that reads the kernel's events and reports the debounced
// changes through the sink. Destroying the watch stops it: no change is
// reported after the destructor returns.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "fs/change_debouncer.hpp"
#include "fs/records.hpp"
#include "util/unique_fd.hpp"

namespace quellorn::fs {

// Where every watch reports; callable from any thread.
class FsEventSink {
public:
    virtual ~FsEventSink() = default;
    virtual void emit(const FsChangeEvent& event) = 0;
};

inline constexpr std::chrono::milliseconds kWatchDebounce{50};
// While a path keeps changing, its changes are still reported this often.
inline constexpr std::chrono::milliseconds kWatchMaxWait{250};
// Changes one watch holds at most before reporting one change of the whole
// watched place instead.
inline constexpr std::size_t kWatchHeldChanges = 10'000;

class InotifyWatch {
public:
    // Watches the open folder (or file) `target`, whose resolved path is `path`,
    // and everything below it; folders are found from `target` without
    // following links. The text of the system's error when it cannot start.
    [[nodiscard]]
    static std::expected<std::unique_ptr<InotifyWatch>, std::string> start(util::UniqueFd target, std::string path,
                                                                          std::string handle,
                                                                          std::shared_ptr<FsEventSink> sink);
    ~InotifyWatch();
    InotifyWatch(const InotifyWatch&) = delete;
    InotifyWatch& operator=(const InotifyWatch&) = delete;

private:
    using Clock = std::chrono::steady_clock;

    struct HalfMove {
        std::string path;
        bool is_dir = false;
        Clock::time_point at;
    };

    InotifyWatch(util::UniqueFd root_fd, std::string path, std::string handle, std::shared_ptr<FsEventSink> sink);

    // Adds an inotify watch on the open `fd` (at `path`); the watch descriptor,
    // or -1 with errno set.
    int add_watch(int fd, const std::string& path, std::uint32_t mask);

    // Adds watches to `dir` (below the watch's root) and every folder below it,
    // links not followed. With
    // `report_contents` each entry found is queued as created: it may have
    // appeared before its folder's watch existed.
    [[nodiscard]]
    std::expected<void, std::string> watch_tree(const std::string& dir, bool report_contents, Clock::time_point now);
    void forget_tree(const std::string& dir);
    void rename_tree(const std::string& from, const std::string& to);

    void run();
    void read_events();
    void handle_event(std::uint32_t mask, int wd, std::uint32_t cookie, std::string_view name, Clock::time_point now);
    void settle_half_moves(Clock::time_point now, bool all);
    void deliver(Clock::time_point now);
    int poll_timeout_ms(Clock::time_point now) const;

    std::string root_;
    std::string handle_;
    std::shared_ptr<FsEventSink> sink_;
    util::UniqueFd root_fd_;
    util::UniqueFd inotify_;
    util::UniqueFd stop_;
    int root_wd_ = -1;
    std::unordered_map<int, std::string> folders_;  // watch descriptor -> folder path
    std::unordered_map<std::uint32_t, HalfMove> half_moves_;  // by cookie
    ChangeDebouncer debouncer_;
    std::thread thread_;
};

}  // namespace quellorn::fs
