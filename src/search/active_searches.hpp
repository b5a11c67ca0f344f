// The registry of running text searches (the managed state `handles`). Every
// search is registered under its id while it runs, so that rg_cancel can reach
// it; the search's own reader or job removes it when it ends. Removal is the
// hand-off: whoever takes an entry out owns what it holds, so a ripgrep process
// is stopped by at most one party.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "search/diagnostics.hpp"
#include "search/rg_process.hpp"
#include "util/child_process.hpp"

namespace quellorn::search {

// One running search, shared by the registry and the task that carries it out.
class SearchRun {
public:
    enum class Kind { Rg, Fallback };

    static std::shared_ptr<SearchRun> for_rg(std::unique_ptr<util::ChildProcess> process);
    static std::shared_ptr<SearchRun> for_fallback();

    Kind kind() const { return kind_; }

    // The ripgrep process, taken out by whoever stops or reaps it (then empty).
    std::unique_ptr<util::ChildProcess> take_process();

    // Stops the search: a ripgrep process is killed and waited for until it has
    // exited; a fallback search is flagged and stops within one line or entry.
    // False when there was nothing left to stop (the process had been taken).
    bool stop();

    // The fallback's cancel flag, raised by stop().
    const std::atomic<bool>& cancel_flag() const { return cancelled_; }

    // The task that carries the search out calls begin() before anything else:
    // false when the search was stopped before it began, and its end has then
    // been answered for it (see ActiveSearches::insert).
    bool begin();
    // Its "rg:done:" event has gone out: called last, once.
    void finish();
    // Waits until finish() (or until a search that never began was given up).
    void wait_finished();
    // Gives up a search that has not begun: true when it had not, and it never will.
    bool abandon_unstarted();

private:
    explicit SearchRun(Kind kind) : kind_(kind) {}

    enum class Phase { Queued, Running, Abandoned };

    const Kind kind_;
    std::mutex process_mutex_;
    std::unique_ptr<util::ChildProcess> process_;
    std::atomic<bool> cancelled_{false};
    std::atomic<Phase> phase_{Phase::Queued};
    std::mutex finish_mutex_;
    std::condition_variable finished_cv_;
    bool finished_ = false;
};

class ActiveSearches {
public:
    // `lookup` says where searches look for the rg executable; `warn` takes the
    // area's warnings.
    explicit ActiveSearches(RgLookup lookup = RgLookup::for_running_program(), WarningSink warn = standard_warnings());
    ActiveSearches(const ActiveSearches&) = delete;
    ActiveSearches& operator=(const ActiveSearches&) = delete;

    const RgLookup& rg_lookup() const { return lookup_; }
    const WarningSink& warn() const { return warn_; }

    // Registers `run` under `id`. A search still running under the same id is
    // not left to run unseen: it is stopped (its process killed and reaped) and,
    // before this returns, its "rg:done:" has gone out, so the events of the two
    // never mix under one name. The one exception is a replaced search that had
    // not begun: it never will, and it is returned for its caller to end. After
    // stop_all, `run` is stopped at once.
    [[nodiscard]] std::shared_ptr<SearchRun> insert(const std::string& id, const std::shared_ptr<SearchRun>& run);

    // Takes out whatever is registered under `id` (rg_cancel); null when nothing is.
    std::shared_ptr<SearchRun> take(std::string_view id);

    // Removes `id` only when `run` is what is registered under it (a search that
    // ends removes itself, never a newer search that reused its id). True when
    // it did: the caller then owns the run's process.
    bool remove(std::string_view id, const SearchRun* run);

    // Stops every search, and every search registered from now on: the program ends.
    void stop_all();

    std::size_t size() const;

private:
    const RgLookup lookup_;
    const WarningSink warn_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<SearchRun>> runs_;
    bool closed_ = false;
};

}  // namespace quellorn::search
