// Every live terminal session of the program. The pool starts a program in a
// new pty, gives the session a fresh UUID, routes input, size changes and kill
// requests to it, keeps the number of sessions under a limit, and counts them
// per hive. Each session has three threads of its own: a reader and a flusher
// that carry its output to the sink, and an exit watcher that reports the end of
// its child and removes it from the pool.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors/pty_error.hpp"
#include "pty/foreground.hpp"
#include "pty/pty_events.hpp"
#include "pty/pty_limit.hpp"
#include "pty/spawn_opts.hpp"

namespace quellorn::pty {

class SessionMap;

// read_pty_pool_stats: members in this order.
struct PtyPoolStats {
    std::uint64_t count = 0;
    std::uint64_t limit = 0;
    std::vector<std::pair<std::string, std::uint64_t>> per_hive;
};
void write_json(std::string& out, const PtyPoolStats& stats);

class PtyPool {
public:
    // `limit`: at most this many sessions at once (0 refuses every spawn).
    explicit PtyPool(std::shared_ptr<PtyEventSink> sink, std::uint64_t limit = pty_limit_from_environment());
    // Kills every session and waits a bounded time for their threads to end.
    ~PtyPool();
    PtyPool(const PtyPool&) = delete;
    PtyPool& operator=(const PtyPool&) = delete;

    // Starts `opts.cmd` with `opts.args` in `opts.cwd` (taken as it is: the caller
    // has checked it) and answers the new session's id. With `opts.flow_control`
    // the reader stops while kFlowWindow units are unacknowledged; without it,
    // what it reads while kDeliveryWindow units are on their way to the page is
    // dropped, and the page is told how much.
    [[nodiscard]] std::expected<std::string, errors::PtyError> spawn(const SpawnOpts& opts);

    // Queues `bytes` as the session's input. Never blocks on a child that does
    // not read; a write error is also reported to the sink.
    [[nodiscard]] std::expected<void, errors::PtyError> write(std::string_view id, std::string_view bytes);
    [[nodiscard]]
    std::expected<void, errors::PtyError> resize(std::string_view id, std::uint16_t cols, std::uint16_t rows);
    // The page processed `units` (UTF-16 code units) of the session's output; a
    // session started without flow control ignores it.
    [[nodiscard]] std::expected<void, errors::PtyError> acknowledge(std::string_view id, std::uint64_t units);
    // What runs in the session's foreground instead of its shell; nothing while
    // the shell waits at its prompt or has ended.
    [[nodiscard]] std::expected<std::optional<ForegroundProgram>, errors::PtyError> foreground(std::string_view id);
    // Asks the session's processes to end: SIGHUP now, SIGKILL after a grace
    // period. The session leaves the pool once its child has been seen to end.
    [[nodiscard]] std::expected<void, errors::PtyError> kill(std::string_view id);
    // Kills every session whose hive id is exactly `hive_id`; answers how many.
    std::uint64_t kill_hive(std::string_view hive_id);
    // Kills every session (the program is ending); answers how many.
    std::uint64_t kill_all();

    std::uint64_t count() const;
    std::uint64_t limit() const { return limit_; }
    // Hive id -> number of its sessions, for hives that have any.
    std::vector<std::pair<std::string, std::uint64_t>> per_hive_counts() const;
    // count first, then per_hive, with no common lock: they may disagree briefly.
    PtyPoolStats stats() const;

private:
    std::shared_ptr<PtyEventSink> sink_;
    const std::uint64_t limit_;
    std::mutex spawn_mutex_;
    std::shared_ptr<SessionMap> sessions_;
};

// Says which folder `cwd` names inside a registered hive root: its canonical
// form, or nothing when it lies outside every root or cannot be resolved.
using HiveRootResolver = std::function<std::optional<std::filesystem::path>(std::string_view cwd)>;

// pty_spawn: the working folder must resolve inside a registered hive root (any
// failure is cwd_outside_hive_root); the resolved folder replaces it.
[[nodiscard]]
std::expected<std::string, errors::PtyError> spawn_pty_in_hive_root(PtyPool& pool, const HiveRootResolver& resolve,
                                                                   SpawnOpts opts);

}  // namespace quellorn::pty
